#include "gui/status_task.h"

#include <thread>

#include "core/diagnostic.h"
#include "gui/gui_thread.h"
#include "gui/popups.h"
#include "gui/theme.h"
#include "probe/server_probe.h"
#include "settings/launcher_settings.h"

namespace zentaria::gui {
namespace {

void showStatus(const QPointer<QLabel>& label, const QString& text, const QColor& colour) {
  post([label, text, colour] {
    if (!label) return;
    label->setText(text);
    theme::setTextColour(*label, colour);
  });
}

void runStatusTask(const QPointer<QLabel>& serverStatusText, const QPointer<QWidget>& window, GameGuard& guard) {
  const auto server = readServerConfig(std::string(settingsFile));
  if (!server) {
    printDiagnosticLine(server.error().message);  // first, so the line is out once the status shows
    showStatus(serverStatusText, "Yapılandırma Hatası", theme::statusOrange);
    return;
  }

  if (const Status check = guard.startupCheck(); !check) {
    post([window, message = QString::fromStdString(check.error().message)] {
      if (window) showWideErrorPopup(window, message);
    });
    std::this_thread::sleep_for(quitDelay);
    quit();
    return;
  }

  if (checkServerStatus(server->ip, server->port)) {
    showStatus(serverStatusText, "Açık", theme::statusGreen);
  } else {
    showStatus(serverStatusText, "Kapalı", theme::statusRed);
  }
}

}  // namespace

void startStatusTask(const QPointer<QLabel>& serverStatusText, const QPointer<QWidget>& window,
                     std::shared_ptr<GameGuard> guard) {
  std::thread([serverStatusText, window, guard = std::move(guard)] {
    runStatusTask(serverStatusText, window, *guard);
  }).detach();
}

}  // namespace zentaria::gui
