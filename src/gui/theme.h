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

// The artwork's night sky at its darkest, behind the picture and in place of one that is missing or
// cannot be decoded: the status colours below were chosen for it, and each reads over it at 4.5:1
// or better (the red, the least, at 4.9:1; the heading, large text, at 4.1:1).
inline const QColor backdrop{6, 10, 28};
// The least room between a window's column and the edges of the picture, whatever its status says.
inline constexpr int columnMargin = 32;

inline const QColor statusTitleGrey{180, 180, 180};
inline const QColor statusTextGrey{200, 200, 200};
inline const QColor statusOrange{255, 165, 0};
inline const QColor statusGreen{0, 255, 0};
inline const QColor statusRed{255, 0, 0};
// The updater window's heading: (0, 120, 150) at opacity 155/255, premultiplied, which is about
// (0, 197, 247) unpremultiplied, so the picture shows through.
inline const QColor updaterTitle{0, 197, 247, 155};
// The progress bar, drawn alike on every style: its white percentage reads at 5.7:1 over the
// filled part (the heading's blue, darkened) and at 17:1 over the rest, which stands 3:1 apart
// from the filled part.
inline const QColor progressChunk{0, 110, 150};
inline const QColor progressGroove{24, 28, 36};
inline const QColor progressBorder{90, 106, 122};

// Loads the bundled font (which covers ç, ğ, ı, İ, ö, ş and ü on any machine) and makes it the
// application's font at the standard text size. Call once, on the GUI thread, after the
// application object exists.
void install();

// A font of the bundled family at `pixelSize`, bold or not.
QFont font(int pixelSize, bool bold = false);

// Sets a label's text colour.
void setTextColour(QLabel& label, const QColor& colour);

// Gives a progress bar the launcher's look, the same on every platform: the percentage centred
// inside the bar (some styles draw it beside the bar, where it would stand on the artwork, and
// some draw the filled part in a colour of their own), white over progressChunk and
// progressGroove.
void styleProgressBar(QProgressBar& bar);

}  // namespace zentaria::gui::theme
