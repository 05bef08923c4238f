#include "guard/game_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zentaria {
namespace {

struct DiscardStatus final : StatusSink {
  void setText(const std::string&) override {}
};

// The monitor may start, and read the report settings, while the start-up check is still
// leaving them on another thread; the suite runs under ThreadSanitizer too.
TEST(GameGuard, MonitorMayStartWhileTheCheckRuns) {
  for (int round = 0; round < 50; ++round) {
    DefaultGameGuard guard;
    std::atomic<bool> sawSettings{false};
    std::thread check([&] { ASSERT_TRUE(guard.startupCheck().has_value()); });
    std::thread monitor([&] {
      DiscardStatus status;
      guard.startMonitor(status, [] {});
      // Reads the settings while the check may still be leaving them, until they are there.
      while (!(sawSettings = guard.reportSettings() != nullptr)) std::this_thread::yield();
    });
    check.join();
    monitor.join();
    EXPECT_TRUE(sawSettings);
    EXPECT_NE(guard.reportSettings(), nullptr);
  }
}

}  // namespace
}  // namespace zentaria
