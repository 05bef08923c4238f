#include "gui/window_dispatch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "gui/gui_thread.h"
#include "gui_testing.h"

namespace zentaria {
namespace {

using namespace std::chrono_literals;

class WindowDispatchTest : public test::GuiTest {};

// Handlers run one at a time, in the order they came, on one thread that is not the GUI thread.
TEST_F(WindowDispatchTest, RunsHandlersOneAtATimeInOrder) {
  std::mutex mutex;
  std::vector<int> ran;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::promise<void> allDone;
  {
    gui::WindowDispatch dispatch;
    for (int i = 0; i < 20; ++i) {
      dispatch.dispatch([&, i] {
        if (++running > 1) overlapped = true;
        EXPECT_FALSE(gui::onGuiThread());
        {
          const std::lock_guard lock(mutex);
          ran.push_back(i);
        }
        --running;
        if (i == 19) allDone.set_value();
      });
    }
    ASSERT_EQ(allDone.get_future().wait_for(10s), std::future_status::ready);
  }
  EXPECT_FALSE(overlapped);
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(ran, expected);
}

// Destroying the dispatch lets the running handler finish and drops the queued ones.
TEST_F(WindowDispatchTest, DestructionDropsQueuedHandlers) {
  std::promise<void> started;
  std::promise<void> proceed;
  std::shared_future<void> mayProceed = proceed.get_future().share();
  std::atomic<bool> firstFinished{false};
  std::atomic<int> laterRan{0};
  auto dispatch = std::make_unique<gui::WindowDispatch>();
  dispatch->dispatch([&] {
    started.set_value();
    mayProceed.wait();
    firstFinished = true;
  });
  for (int i = 0; i < 5; ++i) dispatch->dispatch([&] { ++laterRan; });
  started.get_future().wait();
  // Run by the destruction itself, which keeps posted work going while it waits for the worker:
  // the first handler goes on only once the queued ones are dropped.
  gui::post([&] { proceed.set_value(); });
  dispatch.reset();
  EXPECT_TRUE(firstFinished);
  EXPECT_EQ(laterRan, 0);
}

// A handler that waits in call() for the GUI thread while the GUI thread destroys the dispatch
// still gets its answer: no deadlock.
TEST_F(WindowDispatchTest, DestroyingItWhileAHandlerWaitsInCallEnds) {
  std::promise<void> calling;
  std::optional<int> answer;
  {
    gui::WindowDispatch dispatch;
    dispatch.dispatch([&] {
      calling.set_value();
      answer = gui::call([] { return 42; });
    });
    calling.get_future().wait();
  }  // destroyed here, on the GUI thread, with the handler's call queued
  EXPECT_EQ(answer, std::optional<int>(42));
}

}  // namespace
}  // namespace zentaria
