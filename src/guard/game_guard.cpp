#include "guard/game_guard.h"

namespace zentaria {

Status DefaultGameGuard::startupCheck() {
  setReportSettings(GuardReportSettings{});
  return {};
}

void DefaultGameGuard::startMonitor(StatusSink&, std::function<void()>) {
  const std::lock_guard lock(startedMutex_);
  monitorStarted_ = true;
}

bool DefaultGameGuard::monitorStarted() const {
  const std::lock_guard lock(startedMutex_);
  return monitorStarted_;
}

}  // namespace zentaria
