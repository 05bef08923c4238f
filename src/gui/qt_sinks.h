#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include "core/sinks.h"
#include "gui/gui_thread.h"

namespace zentaria::gui {

// A label written from any thread, as shownText shows a text (one line of bounded length,
// whatever it quotes).
// The newest text is shown, at most once per frame (see FrameSlot); copies of a sink share its
// slot, so one label's writers should share one sink. A label that is gone by then is left alone.
class LabelSink final : public StatusSink {
 public:
  explicit LabelSink(QLabel* label) : label_(label) {}
  void setText(const std::string& text) override;

 private:
  QPointer<QLabel> label_;
  FrameSlot slot_;
};

// A progress bar written from any thread with values from 0 to 1, shown as the whole percentage
// (rounded down) followed by "%"; the newest value, at most once per frame, as LabelSink.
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
  FrameSlot slot_;
};

}  // namespace zentaria::gui
