#include "guard/game_guard.h"

namespace zentaria {

Status DefaultGameGuard::startupCheck() {
  setReportSettings(GuardReportSettings{});
  return {};
}

void DefaultGameGuard::startMonitor(StatusSink&, std::function<void()>) {}

}  // namespace zentaria
