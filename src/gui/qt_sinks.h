#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "core/sinks.h"

namespace zentaria::gui {

// A label written from any thread: each text is posted to the GUI thread, as displayText shows
// it (one line, whatever it quotes). A label that is gone by then is left alone.
class LabelSink final : public StatusSink {
 public:
  explicit LabelSink(QLabel* label) : label_(label) {}
  void setText(const std::string& text) override;

 private:
  QPointer<QLabel> label_;
};

// A progress bar written from any thread with values from 0 to 1, shown as the whole percentage
// (rounded down) followed by "%".
class ProgressBarSink final : public ProgressSink {
 public:
  // The bar's range; a value v is shown at v * scale.
  static constexpr int scale = 1'000'000;
  explicit ProgressBarSink(QProgressBar* bar) : bar_(bar) {}
  void setValue(double value) override;

  // Sets `bar` to `value` now; call on the GUI thread.
  static void setBarValue(QProgressBar& bar, double value);

 private:
  QPointer<QProgressBar> bar_;
};

}  // namespace zentaria::gui
