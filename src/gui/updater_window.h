#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "gui/launcher_app.h"
#include "gui/qt_sinks.h"
#include "gui/window_dispatch.h"
#include "net/http_client.h"
#include "process/game_sessions.h"

namespace zentaria::gui {

// The second window: heading, status line, progress bar and "Oyna". Built and destroyed on the
// GUI thread; "Oyna" and the close intercept run on its dispatch thread.
class UpdaterWindow final : public QWidget {
 public:
  explicit UpdaterWindow(LauncherApp& app);
  ~UpdaterWindow() override;

  QLabel* statusLabel() const { return statusLabel_; }
  QProgressBar* progress() const { return progress_; }
  QPushButton* playButton() const { return playButton_; }
  // The games "Oyna" started that have not ended. Any thread.
  const GameSessions& sessions() const { return sessions_; }

  // Starts the update task on a thread of its own: the sync, then "Güncel! Oyuna hazırsın." and
  // "Oyna" enabled, or the sync's error and "Oyna" left disabled. Any thread.
  void startUpdateTask();

  // Starts the protection monitor and returns after its set-up. Any thread but the GUI thread.
  void startMonitor();

 protected:
  // The user's close: ends every game process, then quits. The window never closes on its own.
  void closeEvent(QCloseEvent* event) override;

 private:
  void play();

  LauncherApp& app_;
  QLabel* statusLabel_;
  QProgressBar* progress_;
  QPushButton* playButton_;
  std::shared_ptr<HttpClient> client_;
  GameSessions sessions_;
  LabelSink statusSink_;
  WindowDispatch dispatch_;  // last: stopped first
};

// Builds and shows the updater window (on the GUI thread), hands it to `keep`, starts its update
// task and, last, the protection monitor; returns once the monitor has set itself up. Called from
// the launcher window's dispatch thread.
void StartUpdateGUI(LauncherApp& app, const std::function<void(std::unique_ptr<UpdaterWindow>)>& keep);

}  // namespace zentaria::gui
