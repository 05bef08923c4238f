#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/sinks.h"
#include "net/http_client.h"

namespace zentaria::test {

// Keeps a response in memory.
struct RecordingResponse final : ResponseSink {
  int begins = 0;
  std::optional<ResponseHead> head;
  std::string body;

  [[nodiscard]] Status begin(const ResponseHead& h) override {
    ++begins;
    head = h;
    return {};
  }
  [[nodiscard]] Status write(std::string_view bytes) override {
    body.append(bytes);
    return {};
  }
};

// Keeps every value and text a sync reports, in order. Safe to use from several threads.
struct RecordingProgress final : ProgressSink {
  void setValue(double v) override {
    const std::lock_guard lock(mutex);
    values.push_back(v);
  }
  std::vector<double> snapshot() {
    const std::lock_guard lock(mutex);
    return values;
  }
  std::mutex mutex;
  std::vector<double> values;
};

struct RecordingStatus final : StatusSink {
  void setText(const std::string& t) override {
    const std::lock_guard lock(mutex);
    texts.push_back(t);
  }
  std::vector<std::string> snapshot() {
    const std::lock_guard lock(mutex);
    return texts;
  }
  std::mutex mutex;
  std::vector<std::string> texts;
};

}  // namespace zentaria::test
