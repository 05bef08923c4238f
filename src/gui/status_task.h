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

// Starts the launcher window's one background job, on a thread of its own: reads the login
// server from launcher.ini ("Yapılandırma Hatası" in orange and the error as one diagnostic line
// when it cannot), runs `guard`'s start-up check (on failure the error popup over `window`, and
// the application quits `quitDelay` later), then probes the server once ("Açık" in green or
// "Kapalı" in red). Widgets are reached through the GUI thread only.
void startStatusTask(const QPointer<QLabel>& serverStatusText, const QPointer<QWidget>& window,
                     std::shared_ptr<GameGuard> guard);

}  // namespace zentaria::gui
