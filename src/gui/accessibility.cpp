#include "gui/accessibility.h"

#include <QAccessible>
#include <QLabel>

#include "gui/gui_thread.h"

namespace zentaria::gui {

void setAnnouncedText(QLabel& label, const QString& text) {
  expectGuiThread();
  if (label.text() == text) return;
  label.setText(text);
  QAccessibleEvent changed(&label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace zentaria::gui
