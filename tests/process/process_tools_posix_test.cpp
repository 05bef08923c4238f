#include <sys/wait.h>

#include <gtest/gtest.h>

#include "core/environment.h"
#include "fake_games.h"
#include "process/child_process.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

TEST(GameProcessesPosix, EndedGameIsNotCountedBeforeItIsReaped) {
  test::expectNoForeignGames();
  const test::TempDir dir;
  auto game = [&] {
    const ScopedEnvironmentVariable exit("ZENTARIA_FAKE_EXIT", "1");
    return ChildProcess::start(test::installFakeGame(dir.path(), "Zentar.exe"), {});
  }();
  ASSERT_TRUE(game.has_value()) << game.error().message;
  // Waits for its end without reaping it: until wait() it stays a zombie, which is no running game.
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(game->id()), &ended, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(countGameProcesses("Zentar.exe").value(), 0);
  EXPECT_EQ(game->wait().value(), 3);
}

}  // namespace
}  // namespace zentaria
