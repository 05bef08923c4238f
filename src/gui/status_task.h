#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "guard/game_guard.h"

namespace zentaria::gui {

// How long the launcher stays after a failed start-up check, whatever the user does.
inline constexpr std::chrono::milliseconds quitDelay{5500};

// Starts the launcher window's one background job, on a thread of its own: the start-up sequence
// (runStartupSequence over launcher.ini and `guard`), then what it ended with on the window:
// "Yapılandırma Hatası" in orange, "Açık" in green or "Kapalı" in red on `serverStatusText`, or
// for a failed start-up check the error popup over `window`, the application quitting
// `quitDelay` after it is shown (a timer of the GUI thread's). Widgets are reached through the
// GUI thread only.
void startStatusTask(const QPointer<QLabel>& serverStatusText, const QPointer<QWidget>& window,
                     std::shared_ptr<GameGuard> guard);

}  // namespace zentaria::gui
