#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/environment.h"
#include "core/wine.h"
#include "fake_games.h"
#include "process/child_process.h"
#include "support/platform.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// The system's own tool folder (C:\windows\system32).
std::string systemFolder() {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder, length);
}

// Under Wine, every test of this program finds tasklist in the stand-in folder first (Wine's own
// lists nothing); taskkill stays the system's. On Windows the system's own tasklist is used.
class StandInTasklist : public testing::Environment {
 public:
  void SetUp() override { test::putStandInToolsFirst(ZENTARIA_STANDIN_TOOLS); }
};
[[maybe_unused]] testing::Environment* const standIn = testing::AddGlobalTestEnvironment(new StandInTasklist);

TEST(GameProcessesWindows, AnEmptyListingIsAnErrorNotZeroGames) {
  {
    const ScopedEnvironmentVariable path("PATH", std::string(ZENTARIA_STANDIN_TOOLS) + ";" + systemFolder());
    const ScopedEnvironmentVariable empty("ZENTARIA_TASKLIST_EMPTY", "1");
    const auto count = countGameProcesses("Zentar.exe");
    ASSERT_FALSE(count.has_value());
    EXPECT_EQ(count.error().message, "tasklist: the process listing is empty");
  }
  // The system's own tool: Windows' lists every process; Wine's prints nothing, which must fail.
  const ScopedEnvironmentVariable system("PATH", systemFolder());
  const auto count = countGameProcesses("Zentar.exe");
  if (runningUnderWine()) {
    ASSERT_FALSE(count.has_value());
    EXPECT_EQ(count.error().message, "tasklist: the process listing is empty");
  } else {
    ASSERT_TRUE(count.has_value()) << count.error().message;
    EXPECT_EQ(*count, 0);
  }
}

}  // namespace
}  // namespace zentaria
