#include "core/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <system_error>

namespace zentaria {
namespace {

// Every thread started runs the work to its end before join() returns; a thread the system
// cannot start is left out, and none after it is tried, so the caller knows how many share the work.
TEST(WorkerThreads, RunsTheWorkOnTheThreadsThatStart) {
  for (const int startable : {0, 2, 4}) {
    std::atomic<int> attempts{0};
    // NOLINTNEXTLINE(performance-unnecessary-value-param): a ThreadStarter takes the work by value
    const ThreadStarter starter = [&](std::function<void()> work) {
      if (attempts++ == startable) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
      }
      return std::thread(std::move(work));
    };
    std::atomic<int> ran{0};
    WorkerThreads threads(4, [&] { ++ran; }, starter);
    EXPECT_EQ(threads.size(), static_cast<std::size_t>(startable));
    threads.join();
    EXPECT_TRUE(threads.empty());
    EXPECT_EQ(ran.load(), startable);
    EXPECT_EQ(attempts.load(), startable == 4 ? 4 : startable + 1);
  }
}

}  // namespace
}  // namespace zentaria
