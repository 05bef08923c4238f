#pragma once

#include <QSize>
#include <QString>

#include "gui/launcher_app.h"

class QVBoxLayout;
class QWidget;

namespace zentaria::gui {

// The size both launcher windows are made at, where the screen has room for it.
inline constexpr QSize windowSize{700, 500};

// `wanted` when it fits in `available`, else the largest size of its proportions that does (never
// less than one pixel each way).
QSize fittedWindowSize(QSize wanted, QSize available);

// Gives `window` the frame both launcher windows share: `title`, the icon (the icon resource
// when there is one, else the application's icon when it has one, else the toolkit's default), a
// size of windowSize, or on a screen whose available area cannot hold that with the window's
// title bar, the largest of its proportions that it can (fittedWindowSize), and as its content (a widget named
// "content", inset on every side by the theme's spacing, so the theme's background shows in a thin band) the picture
// main.png stretched over it (over the theme's backdrop) with `column` drawn on top, kept at its size hint and
// centred in a container named `containerName`, never nearer the picture's edges than the theme's column margin
// (a wider column, such as one with a long status, is given the room inside that margin). GUI thread only.
void buildWindowFrame(QWidget& window, const QString& title, const LauncherApp& app, QWidget* column,
                      const char* containerName);

// The layout of a new widget named `name` (its parentWidget()) whose children stand in a column,
// the theme's spacing between them and no margin around. GUI thread only.
QVBoxLayout* newColumn(const char* name);

// A container that keeps `child` at its size hint, centred. GUI thread only.
QWidget* centring(QWidget* child, const char* name, QWidget* parent);

}  // namespace zentaria::gui
