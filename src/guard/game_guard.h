#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/hand_over.h"
#include "core/sinks.h"

namespace zentaria {

// What the monitor needs to report a detection to its report service, left by a successful
// start-up check. Its fields are the protection module's own; the launcher only hands the record
// from the check to the monitor, and the guard it ships with needs none.
struct GuardReportSettings {};

// The game-protection monitor's side of the launcher. A protection module plugs in here by
// implementing this interface; the launcher calls it and knows nothing of its working.
class GameGuard {
 public:
  virtual ~GameGuard() = default;

  // The start-up check, run once on the status task's thread before the login server is probed.
  // Success leaves the report settings (reportSettings()). A failure's message ends with the line
  // "Launcher kapatılıyor."; the launcher then shows it and quits.
  [[nodiscard]] virtual Status startupCheck() = 0;

  // Starts the monitor for the updater window, on that window's dispatch thread, and returns once
  // it has set itself up. It may write to `statusLabel` and call `quit` from any thread later. It
  // may be started before the start-up check has finished.
  virtual void startMonitor(StatusSink& statusLabel, std::function<void()> quit) = 0;

  // The report settings the start-up check left, or none yet. Safe from any thread.
  std::shared_ptr<const GuardReportSettings> reportSettings() const { return *reportSettings_.lock(); }

 protected:
  void setReportSettings(GuardReportSettings settings) {
    auto shared = std::make_shared<const GuardReportSettings>(settings);
    *reportSettings_.lock() = std::move(shared);
  }

 private:
  mutable HandOver<std::shared_ptr<const GuardReportSettings>> reportSettings_;
};

// The guard the launcher ships with until a protection module is plugged in: its check always
// passes, and its monitor does nothing.
class DefaultGameGuard final : public GameGuard {
 public:
  [[nodiscard]] Status startupCheck() override;
  void startMonitor(StatusSink& statusLabel, std::function<void()> quit) override;
};

}  // namespace zentaria
