#pragma once

#include <QApplication>
#include <memory>
#include <optional>

#include "guard/game_guard.h"
#include "gui/icon_resource.h"
#include "updater/manifest_trust.h"

namespace zentaria::gui {

// What the windows share for the run: the application, the icon and the protection monitor.
// Lives as long as the application.
struct LauncherApp {
  QApplication& application;
  std::optional<IconResource> icon;
  // Shared with the background tasks that use it, which may outlive a window.
  std::shared_ptr<GameGuard> guard;
  // The keys the manifest must be signed with: the ones the launcher was built with.
  ManifestTrust trust = builtInTrust();
};

}  // namespace zentaria::gui
