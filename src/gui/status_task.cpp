/*
 * Runs the start-up sequence on a detached thread and turns its outcome into what the window
 * shows. The result goes to show(), which picks a text and colour for the status label or, for a
 * failed check, raises the error popup. Widgets are touched only inside posted calls, each
 * carrying its own QPointer copies.
 */
#include "gui/status_task.h"

#include <QCoreApplication>
#include <QTimer>
#include <thread>

#include "core/display_text.h"
#include "gui/accessibility.h"
#include "gui/gui_thread.h"
#include "gui/popups.h"
#include "gui/theme.h"
#include "settings/launcher_settings.h"
#include "startup/startup_sequence.h"

namespace zentaria::gui {
namespace {

void showStatus(const QPointer<QLabel>& label, const QString& text, const QColor& colour) {
  post([label, text, colour] {
    // Tested here rather than before posting, because the label may be destroyed while the call
    // waits its turn.
    if (!label) return;
    setAnnouncedText(*label, text);
    theme::setTextColour(*label, colour);
  });
}

// What the window shows of how the start-up ended.
void show(const StartupResult& result, const QPointer<QLabel>& serverStatusText, const QPointer<QWidget>& window) {
  switch (result.outcome) {
    case StartupOutcome::ConfigurationError:
      showStatus(serverStatusText, "Yapılandırma Hatası", theme::statusOrange);
      return;
    case StartupOutcome::ServerUp: showStatus(serverStatusText, "Açık", theme::statusGreen); return;
    case StartupOutcome::ServerDown: showStatus(serverStatusText, "Kapalı", theme::statusRed); return;
    case StartupOutcome::CheckFailed:
      // The protection module's words, its line breaks kept.
      post([window, message = QString::fromStdString(shownLines(result.message))] {
        // Only the popup depends on the window; the quit timer below starts even when the window
        // is gone.
        if (window) showWideErrorPopup(window, message);
        // On the GUI thread's own timer: the application quits whatever the user does meanwhile.
        QTimer::singleShot(quitDelay, QCoreApplication::instance(), [] { quit(); });
      });
      return;
  }
}

}  // namespace

void startStatusTask(const QPointer<QLabel>& serverStatusText, const QPointer<QWidget>& window,
                     std::shared_ptr<GameGuard> guard) {
  // Everything is captured by value since the thread outlives this call; the shared pointer keeps
  // the guard alive while the sequence uses it.
  std::thread([serverStatusText, window, guard = std::move(guard)] {
    show(runStartupSequence(*guard, std::string(settingsFile)), serverStatusText, window);
  }).detach();
}

}  // namespace zentaria::gui
