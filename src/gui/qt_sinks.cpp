#include "gui/qt_sinks.h"

#include <algorithm>
#include <cmath>

#include "core/display_text.h"
#include "gui/accessibility.h"

namespace zentaria::gui {

void LabelSink::setText(const std::string& text) {
  // Made displayable when shown, not when written: most texts of a fast sync are never shown.
  slot_.post([label = label_, text] {
    if (label) setAnnouncedText(*label, QString::fromStdString(shownText(text)), Pace::Paced);
  });
}

void ProgressBarSink::setValue(double value) {
  slot_.post([bar = bar_, value] {
    if (bar) setBarValue(*bar, value);
  });
}

void ProgressBarSink::setBarValue(QProgressBar& bar, double value) {
  expectGuiThread();
  value = std::clamp(value, 0.0, 1.0);
  // floor(100 * value), with a margin for binary fractions such as 0.29, so that the text is the
  // whole percentage reached; set before the value, so that it is current when the value changes.
  bar.setFormat(QString::number(static_cast<int>(std::floor(100.0 * value + 1e-9))) + "%");
  bar.setValue(static_cast<int>(std::lround(value * scale)));
  bar.update();
}

}  // namespace zentaria::gui
