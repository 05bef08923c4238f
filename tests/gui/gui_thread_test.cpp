#include "gui/gui_thread.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui_testing.h"

namespace zentaria {
namespace {

using namespace std::chrono_literals;

class GuiThreadTest : public test::GuiTest {};

// Work from another thread runs on the GUI thread in the order it was handed over, calls and
// posts alike; after a quit, nothing more runs and a call returns at once.
TEST_F(GuiThreadTest, PostsAndCallsRunInOrderUntilTheQuit) {
  std::mutex mutex;
  std::vector<int> ran;
  const auto record = [&](int n) {
    EXPECT_TRUE(gui::onGuiThread());
    const std::lock_guard lock(mutex);
    ran.push_back(n);
  };
  auto worker = std::async(std::launch::async, [&] {
    gui::post([&] { record(1); });
    const auto two = gui::call([&] {
      record(2);
      return 2;
    });
    gui::post([&] { record(3); });
    const bool four = gui::call([&] { record(4); });
    return two == std::optional<int>(2) && four;
  });
  ASSERT_TRUE(test::waitUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }, 10s));
  EXPECT_TRUE(worker.get());

  gui::quit();
  auto late = std::async(std::launch::async, [&] {
    gui::post([&] { record(5); });
    const auto value = gui::call([&] {
      record(6);
      return 6;
    });
    const bool called = gui::call([&] { record(7); });
    return !value.has_value() && !called;
  });
  ASSERT_EQ(late.wait_for(10s), std::future_status::ready);  // the GUI thread is not running events here
  EXPECT_TRUE(late.get());
  EXPECT_FALSE(gui::call([&] { record(8); }));  // on the GUI thread too
  QApplication::processEvents();
  const std::lock_guard lock(mutex);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

// Work still queued when the event loop ends never runs, and once it has ended a call returns
// at once without running its work.
TEST_F(GuiThreadTest, NothingRunsOrWaitsPastTheEndOfTheEventLoop) {
  bool ranLate = false;
  auto slotValue = std::make_shared<int>(0);
  gui::post([&] {
    gui::post([&] { ranLate = true; });  // queued behind the end of the loop
    gui::FrameSlot().post([&, slotValue] { ranLate = true; });
    QCoreApplication::exit(0);
  });
  QTimer guard;  // ends the loop only if the test's own end never comes
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(15s);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(gui::acceptingWork());

  std::atomic<bool> calledLate{false};
  auto later = std::async(std::launch::async, [&] { return gui::call([&] { calledLate = true; }); });
  ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(later.get());
  QApplication::processEvents();
  EXPECT_FALSE(ranLate);
  EXPECT_FALSE(calledLate);
  EXPECT_EQ(slotValue.use_count(), 1);  // the slot's value was destroyed, not kept
}

// A frame slot fed far faster than frames shows only some of its values, the newest last; a
// post keeps its place after the values before it (the newest of them is shown first, inside
// its frame), and the last value is shown with nothing posted after it.
TEST_F(GuiThreadTest, FrameSlotShowsTheNewestValueInOrderWithPosts) {
  constexpr int count = 20000;
  std::vector<std::string> ran;  // GUI thread only
  const gui::FrameSlot slot;
  std::thread feeder([&] {
    for (int i = 0; i < count; ++i) slot.post([&ran, i] { ran.push_back("v" + std::to_string(i)); });
    gui::post([&ran] { ran.push_back("post"); });
    slot.post([&ran] { ran.push_back("last"); });
  });
  const bool done = test::waitUntil([&] { return !ran.empty() && ran.back() == "last"; }, 10s);
  feeder.join();
  ASSERT_TRUE(done);
  ASSERT_GE(ran.size(), 3u);
  EXPECT_EQ(ran[ran.size() - 3], "v" + std::to_string(count - 1));
  EXPECT_EQ(ran[ran.size() - 2], "post");
  EXPECT_LT(ran.size(), count / 10u);
  for (std::size_t i = 1; i + 2 < ran.size(); ++i) {
    EXPECT_LT(std::stoi(ran[i - 1].substr(1)), std::stoi(ran[i].substr(1)));  // never an older value
  }
}

// quitAfter() holds the end of the event loop until its work is done, and a quit from another
// thread meanwhile (an exit watcher's, say) neither ends the loop nor runs the hooks again.
TEST_F(GuiThreadTest, QuitAfterEndsTheLoopOnlyAfterItsWork) {
  std::atomic<int> hooksRun{0};
  gui::onQuit([&] { ++hooksRun; });
  std::promise<void> inside;
  std::promise<void> release;
  std::atomic<bool> loopRanDuringWork{false};
  auto closer = std::async(std::launch::async, [&] {
    gui::quitAfter([&] {
      inside.set_value();
      release.get_future().wait();
    });
  });
  std::atomic<bool> watcherQuit{false};
  auto watcher = std::async(std::launch::async, [&] {
    inside.get_future().wait();
    gui::quit();
    watcherQuit = true;
  });
  // Looks now and then, on the GUI thread, whether the watcher has quit: it can see that only
  // while the loop still runs, and only then lets the work end.
  QTimer looking;
  looking.setInterval(5ms);
  QObject::connect(&looking, &QTimer::timeout, [&] {
    if (!watcherQuit) return;
    looking.stop();
    loopRanDuringWork = true;
    release.set_value();
  });
  looking.start();
  QTimer guard;  // ends the loop only if the test's own end never comes
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(15s);
  const int status = QApplication::exec();
  if (!loopRanDuringWork) release.set_value();  // lets the closer end after a failure
  watcher.get();
  closer.get();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(loopRanDuringWork);
  EXPECT_EQ(hooksRun, 1);
}

}  // namespace
}  // namespace zentaria
