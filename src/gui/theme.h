#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QProgressBar;

namespace zentaria::gui::theme {

// The launcher's look, in one place. Sizes are in device-independent pixels.
inline constexpr int textSize = 14;
inline constexpr int titleSize = 24;
inline constexpr int spacing = 4;  // between the children of a box, and around a window's content
inline constexpr int popupWidth = 500;
inline constexpr int popupHeight = 200;
inline constexpr int infoWidth = 380;  // the information dialog's width; it grows only in height

inline const QColor statusTitleGrey{180, 180, 180};
inline const QColor statusTextGrey{200, 200, 200};
inline const QColor statusOrange{255, 165, 0};
inline const QColor statusGreen{0, 255, 0};
inline const QColor statusRed{255, 0, 0};
// The updater window's heading: (0, 120, 150) at opacity 155/255, premultiplied, which is about
// (0, 197, 247) unpremultiplied, so the picture shows through.
inline const QColor updaterTitle{0, 197, 247, 155};
// The progress bar's filled part, the heading's blue darkened so that the white percentage over
// it (and over the lighter gradient some styles draw from it) reads at 5:1 or better.
inline const QColor progressChunk{0, 96, 128};

// Loads the bundled font (which covers ç, ğ, ı, İ, ö, ş and ü on any machine) and makes it the
// application's font at the standard text size. Call once, on the GUI thread, after the
// application object exists.
void install();

// A font of the bundled family at `pixelSize`, bold or not.
QFont font(int pixelSize, bool bold = false);

// Sets a label's text colour.
void setTextColour(QLabel& label, const QColor& colour);

// Gives a progress bar the launcher's look: its percentage centred inside the bar on every style
// (some draw it beside the bar by default, where it would stand on the artwork), over the filled
// part in white on progressChunk and over the rest in the style's text colour on its base.
void styleProgressBar(QProgressBar& bar);

}  // namespace zentaria::gui::theme
