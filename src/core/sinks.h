#pragma once

#include <string>

namespace zentaria {

// Where a long task (the sync, the game-protection monitor) reports its progress: a value from 0
// to 1. Implementations may be called from a background thread and must hand the value to
// whatever displays it.
struct ProgressSink {
  virtual ~ProgressSink() = default;
  virtual void setValue(double v) = 0;
};

// Where such a task reports what it is doing: one line of text. Called like ProgressSink.
struct StatusSink {
  virtual ~StatusSink() = default;
  virtual void setText(const std::string& t) = 0;
};

}  // namespace zentaria
