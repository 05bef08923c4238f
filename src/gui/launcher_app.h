#pragma once

#include <QApplication>
#include <optional>

#include "guard/game_guard.h"
#include "gui/icon_resource.h"

namespace zentaria::gui {

// What the windows share for the run: the application, the icon and the protection monitor.
// Lives as long as the application.
struct LauncherApp {
  QApplication& application;
  std::optional<IconResource> icon;
  GameGuard& guard;
};

// Sets a window's icon: the icon resource when there is one, else the application's icon when it
// has one, else the toolkit's default. GUI thread only.
void applyWindowIcon(QWidget& window, const LauncherApp& app);

}  // namespace zentaria::gui
