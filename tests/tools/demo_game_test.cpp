/*
 * Runs the demo game as a child process and checks that its launch token alone opens it: wrong
 * arguments must end it with status 2, the right one must bring up a window that stays.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "core/build_settings.h"
#include "core/environment.h"
#include "support/run_and_wait.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

const std::string token(build::launchToken);

TEST(DemoGame, RefusesToRunWithoutExactlyTheLaunchToken) {
  std::string upper = token;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The near misses catch a looser check: a token with one character more or less, in capitals, or
  // beside another argument.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"wrong"}, {token + "x"}, {token.substr(1)}, {upper}, {token, "extra"}, {"", token}}) {
    const auto status = test::runAndWait(ZENTARIA_DEMO_GAME, arguments);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2) << testing::PrintToString(arguments);
  }
}

TEST(DemoGame, ShowsItsWindowWithTheLaunchToken) {
  // Set before the game starts, which inherits it, so Qt needs no display.
  setEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  const test::TempDir work;
  const std::string log = work.path() / "game.log";
  // Throws unless the game prints that its window is up within 10 s.
  test::ServerProcess game({ZENTARIA_DEMO_GAME, token}, log, [&] {
    return test::readFile(log).find("Zentaria oyun sürümü 1.1 açıldı\n") != std::string::npos;
  });
  EXPECT_EQ(game.stop(), 128 + SIGTERM);  // still running: it ends only when asked to
}

}  // namespace
}  // namespace zentaria
