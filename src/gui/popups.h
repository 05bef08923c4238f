#pragma once

#include <QString>

class QWidget;

namespace zentaria::gui {

// The error popup: an overlay inside `window` (a layer over its whole content that takes its
// input) with a centred panel titled "Hata" in bold, `message` wrapped within 500 units, a
// "Kapat" button (closeBtn) that quits the application and, below it, the panel's own small
// dismiss button without text (dismissBtn) that only hides the overlay. The panel is 500 x 200,
// never smaller than its content nor larger than the window. Returns at once. GUI thread only.
void showWideErrorPopup(QWidget* window, const QString& message);

// The information dialog: an overlay like the error popup, titled `title`, with the style's
// information symbol, `message` centred and wrapped, and one "OK" button (okBtn) that closes it.
// GUI thread only.
void showInformation(QWidget* window, const QString& title, const QString& message);

}  // namespace zentaria::gui
