/*
 * Passes the start-up check with empty report settings, and records the monitor's start in a
 * locked flag.
 */
#include "guard/game_guard.h"

namespace zentaria {

Status DefaultGameGuard::startupCheck() {
  setReportSettings(GuardReportSettings{});
  return {};
}

void DefaultGameGuard::startMonitor(StatusSink&, std::function<void()>) { *monitorStarted_.lock() = true; }

bool DefaultGameGuard::monitorStarted() const { return *monitorStarted_.lock(); }

}  // namespace zentaria
