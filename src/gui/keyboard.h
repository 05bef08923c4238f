#pragma once

class QPushButton;
class QWidget;

namespace zentaria::gui {

// What the launcher's windows do from the keyboard, as desktop programs do. GUI thread only.

// Enter and Return press `button` while it has the focus, as Space does (Qt's buttons take them
// only in dialogs); its look and size stay as they are.
void pressOnEnter(QPushButton& button);

// Gives `button` the focus and shows that it has it the way a Tab does, also before any key was
// pressed, until the mouse moves the focus.
void focusVisibly(QPushButton& button);

}  // namespace zentaria::gui
