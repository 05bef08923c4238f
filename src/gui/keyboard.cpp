#include "gui/keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

#include "gui/gui_thread.h"

namespace zentaria::gui {
namespace {

// Presses the button it watches on Enter and Return, once a press however long the key is held.
class EnterPresses final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* button = static_cast<QPushButton*>(watched);
    if (!key->isAutoRepeat() && button->isEnabled()) button->click();
    return true;
  }
};

}  // namespace

void pressOnEnter(QPushButton& button) {
  expectGuiThread();
  button.installEventFilter(new EnterPresses(&button));
}

void focusVisibly(QPushButton& button) {
  expectGuiThread();
  // The style draws the focus of a window that has this mark, which a Tab sets and the mouse
  // clears; set at once, the first focused button shows it before any key was pressed.
  button.window()->setAttribute(Qt::WA_KeyboardFocusChange);
  button.setFocus(Qt::TabFocusReason);
}

}  // namespace zentaria::gui
