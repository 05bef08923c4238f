#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "fake_games.h"
#include "process/child_process.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// The system's own tool folder (C:\windows\system32).
std::string systemFolder() {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder, length);
}

// Every test of this program finds tasklist in the stand-in folder first (Wine's own lists
// nothing); taskkill stays the system's.
class StandInTasklist : public testing::Environment {
 public:
  void SetUp() override {
    test::setVariable("PATH", std::string(ZENTARIA_STANDIN_TOOLS) + ";" + systemFolder());
  }
};
[[maybe_unused]] testing::Environment* const standIn = testing::AddGlobalTestEnvironment(new StandInTasklist);

TEST(GameProcessesWindows, AnEmptyListingIsAnErrorNotZeroGames) {
  {
    const test::ScopedVariable empty("ZENTARIA_TASKLIST_EMPTY", "1");
    const auto count = countGameProcesses("Zentar.exe");
    ASSERT_FALSE(count.has_value());
    EXPECT_EQ(count.error().message, "tasklist: the process listing is empty");
  }
  // The system's own tool: Windows' lists every process; Wine's prints nothing, which must fail.
  const test::ScopedVariable system("PATH", systemFolder());
  const auto count = countGameProcesses("Zentar.exe");
  if (count.has_value()) {
    EXPECT_EQ(*count, 0);
  } else {
    EXPECT_EQ(count.error().message, "tasklist: the process listing is empty");
  }
}

}  // namespace
}  // namespace zentaria
