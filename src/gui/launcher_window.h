#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "gui/launcher_app.h"
#include "gui/window_dispatch.h"

namespace zentaria::gui {

class UpdaterWindow;

// The first window: the background picture, "Oyunu Başlat", "Site" and the login server's status.
// Built, shown and destroyed on the GUI thread; its buttons' handlers run on its dispatch thread.
class LauncherWindow final : public QWidget {
 public:
  explicit LauncherWindow(LauncherApp& app);
  ~LauncherWindow() override;

  QLabel* serverStatusText() const { return serverStatusText_; }
  QPushButton* loginButton() const { return loginBtn_; }
  QPushButton* siteButton() const { return siteBtn_; }
  // The updater window once "Oyunu Başlat" has opened it, else null. GUI thread.
  UpdaterWindow* updaterWindow() const { return updater_.get(); }

  // Runs `done` on the dispatch thread once every handler queued before it has run, so that a
  // caller knows when the taps so far have had their effect. Any thread.
  void afterQueuedHandlers(std::function<void()> done) { dispatch_.dispatch(std::move(done)); }

 private:
  void openUpdater();
  // Opens the web site in the browser without waiting for it; when the opener cannot be started,
  // says so in the information overlay ("Hata", "Site açılamadı: CAUSE", "OK"), which leaves the
  // window as it was once dismissed.
  void openSite();

  LauncherApp& app_;
  QLabel* serverStatusText_;
  QPushButton* loginBtn_;
  QPushButton* siteBtn_;
  std::atomic<bool> updaterOpened_{false};
  std::unique_ptr<UpdaterWindow> updater_;
  WindowDispatch dispatch_;  // last: stopped first, before the widgets its handlers use go away
};

// Builds the launcher window, starts the status task, shows the window. GUI thread.
LauncherWindow* openLauncherWindow(LauncherApp& app);

// Opens the launcher window and runs the event loop on the calling (main) thread until the
// application quits.
void StartGUI(LauncherApp& app);

}  // namespace zentaria::gui
