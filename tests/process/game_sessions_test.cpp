#include "process/game_sessions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <system_error>

#include "core/build_settings.h"
#include "core/environment.h"
#include "fake_games.h"
#include "process/child_process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

using namespace std::chrono_literals;

// Counts the calls of the "last game ended" callback and lets a test wait for them.
struct LastEnded {
  void operator()() {
    const std::lock_guard lock(mutex);
    ++calls;
    changed.notify_all();
  }
  bool waitFor(int expected, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return calls >= expected; });
  }
  int count() {
    const std::lock_guard lock(mutex);
    return calls;
  }
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
};

// A game folder as the working directory, with the fake game installed as ./Zentar.exe.
class SessionsTest : public testing::Test {
 protected:
  SessionsTest() : cwd(game.path()) {}
  void SetUp() override {
    test::expectNoForeignGames();
    test::installFakeGame(game.path(), "Zentar.exe");
  }
  void TearDown() override {
    for (const char* name : {"ZENTARIA_FAKE_ARGS", "ZENTARIA_FAKE_RELEASE", "ZENTARIA_FAKE_EXIT"})
      unsetEnvironmentVariable(name);
  }

  // Starts a game that ends when release(`tag`) is called.
  [[nodiscard]] Status startHeld(GameSessions& sessions, const std::string& tag) {
    setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-" + tag));
    return sessions.start();
  }
  void release(const std::string& tag) { game.write("release-" + tag, ""); }

  test::TempDir game;
  test::WorkingDirectory cwd;
  LastEnded lastEnded;
};

TEST_F(SessionsTest, StartsGameWithTheTokenAsItsOnlyArgument) {
  GameSessions sessions([this] { lastEnded(); });
  setEnvironmentVariable("ZENTARIA_FAKE_ARGS", game.file("args"));
  ASSERT_TRUE(startHeld(sessions, "a").has_value());
  ASSERT_EQ(sessions.running().size(), 1U);
  ASSERT_TRUE(test::eventually([this] { return !test::readFile(game.file("args")).empty(); }, 10s));
  EXPECT_EQ(test::readFile(game.file("args")), std::string(build::launchToken) + "\n");
  release("a");
  EXPECT_TRUE(lastEnded.waitFor(1, 10s));
}

// Whether a watcher called back is known once it has ended: the watchers run on threads that
// count their ends, so "no call came" is seen, not waited out.
TEST_F(SessionsTest, CallsBackWhenTheLastStartedGameEnds) {
  std::atomic<int> watchersEnded{0};
  const auto counted = [&watchersEnded](std::function<void()> work) {
    return std::thread([&watchersEnded, work = std::move(work)] {
      work();
      ++watchersEnded;
    });
  };
  GameSessions sessions([this] { lastEnded(); }, "./Zentar.exe", std::string(build::launchToken), counted);
  ASSERT_TRUE(startHeld(sessions, "first").has_value());
  ASSERT_TRUE(startHeld(sessions, "second").has_value());
  const std::vector<long> both = sessions.running();
  ASSERT_EQ(both.size(), 2U);

  release("first");
  ASSERT_TRUE(test::eventually([&] { return watchersEnded == 1; }, 10s));
  EXPECT_EQ(sessions.running(), std::vector<long>{both[1]});
  EXPECT_EQ(lastEnded.count(), 0);  // the first game's watcher is done, and did not call back

  release("second");
  ASSERT_TRUE(test::eventually([&] { return watchersEnded == 2; }, 10s));
  EXPECT_TRUE(sessions.running().empty());
  EXPECT_EQ(lastEnded.count(), 1);  // every watcher is done: once, no more
}

TEST_F(SessionsTest, GameThatEndsAtOnceEndsTheSession) {
  GameSessions sessions([this] { lastEnded(); });
  setEnvironmentVariable("ZENTARIA_FAKE_EXIT", "1");
  ASSERT_TRUE(sessions.start().has_value());
  EXPECT_TRUE(lastEnded.waitFor(1, 10s));
  EXPECT_TRUE(sessions.running().empty());
}

TEST_F(SessionsTest, ForeignGameCountsTowardsTheLimitButIsNotTracked) {
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-foreign"));
  auto foreign = ChildProcess::start(test::installFakeGame(game.path(), "outside/Zentar.exe"), {});
  ASSERT_TRUE(foreign.has_value());
  std::atomic<int> watchers{0};
  const auto counted = [&watchers](std::function<void()> work) {
    ++watchers;
    return std::thread(std::move(work));
  };
  GameSessions sessions([this] { lastEnded(); }, "./Zentar.exe", std::string(build::launchToken), counted);
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-ours"));

  EXPECT_EQ(play(sessions).value(), PlayResult::Started);  // one running: a second may start
  EXPECT_EQ(sessions.running().size(), 1U);
  EXPECT_EQ(play(sessions).value(), PlayResult::LimitReached);
  EXPECT_EQ(sessions.running().size(), 1U);
  EXPECT_EQ(watchers.load(), 1);  // ours alone is watched

  release("foreign");
  EXPECT_EQ(foreign->wait().value(), 0);
  EXPECT_EQ(lastEnded.count(), 0);  // the one watcher waits for our game, which runs on
  release("ours");
  EXPECT_TRUE(lastEnded.waitFor(1, 10s));
}

// Two games start at once and the first one's watcher cannot start: the first game, and only it,
// is taken out of the list again, and the second one's watcher finds its own entry.
TEST_F(SessionsTest, AFailedStartTakesOutItsOwnGameOnly) {
  std::promise<void> firstWaiting;
  std::promise<void> secondRecorded;
  std::shared_future<void> second = secondRecorded.get_future().share();
  std::atomic<int> starts{0};
  std::function<void()> firstWatcher;  // kept, so that the test can wait for the untracked game itself
  const auto starter = [&](std::function<void()> watch) -> std::thread {
    if (++starts == 1) {
      firstWatcher = std::move(watch);
      firstWaiting.set_value();
      second.wait();
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    }
    secondRecorded.set_value();
    return std::thread(std::move(watch));
  };
  GameSessions sessions([this] { lastEnded(); }, "./Zentar.exe", "token", starter);
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-first"));
  auto firstStart = std::async(std::launch::async, [&] { return sessions.start(); });
  firstWaiting.get_future().wait();  // the first game runs and is recorded; its watcher is starting
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-second"));
  const Status secondStart = sessions.start();
  const Status firstResult = firstStart.get();
  ASSERT_TRUE(secondStart.has_value()) << secondStart.error().message;
  ASSERT_FALSE(firstResult.has_value());
  EXPECT_TRUE(firstResult.error().message.starts_with("exit watcher: ")) << firstResult.error().message;
  EXPECT_EQ(sessions.running().size(), 1U);
  EXPECT_EQ(countGameProcesses("Zentar.exe").value(), 2);  // the untracked one keeps running

  release("first");
  release("second");
  EXPECT_TRUE(lastEnded.waitFor(1, 10s));  // the entry left was the second game's own
  EXPECT_TRUE(sessions.running().empty());
  // The watcher that never started, run here: it waits for the untracked game's end (so that no
  // game of this test outlives it) and, finding no entry of its own, erases nothing and calls
  // nobody back.
  firstWatcher();
  EXPECT_EQ(lastEnded.count(), 1);
  EXPECT_EQ(countGameProcesses("Zentar.exe").value_or(-1), 0);
}

TEST_F(SessionsTest, MissingGameIsAStartFailure) {
  std::filesystem::remove(game.path() / "Zentar.exe");
  GameSessions sessions([this] { lastEnded(); });
  const Status started = sessions.start();
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().message, "./Zentar.exe: " + test::fileNotFoundMessage());
  EXPECT_TRUE(sessions.running().empty());

  const auto played = play(sessions);
  ASSERT_FALSE(played.has_value());
  EXPECT_EQ(played.error().message, "Oyun başlatılamadı: ./Zentar.exe: " + test::fileNotFoundMessage());
}

}  // namespace
}  // namespace zentaria
