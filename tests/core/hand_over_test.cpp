#include "core/hand_over.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace zentaria {
namespace {

using namespace std::chrono_literals;

// A waiter is woken by a change that makes its condition hold, and by a stop, which ends its
// wait with the condition still false; a wait with a deadline ends at it.
TEST(HandOver, AWaitEndsOnItsConditionOnAStopOrAtItsDeadline) {
  HandOver<int> value(0);
  auto seen = std::async(std::launch::async, [&] {
    auto locked = value.lock();
    return locked.wait([](int v) { return v == 2; });
  });
  value.change([](int& v) { v = 1; });  // not what it waits for
  value.change([](int& v) { v = 2; });
  EXPECT_TRUE(seen.get());

  auto stoppedWait = std::async(std::launch::async, [&] {
    auto locked = value.lock();
    const bool held = locked.wait([](int v) { return v == 3; });
    return std::make_pair(held, locked.stopped());
  });
  int left = 0;
  value.stop([&](int& v) { left = v; });
  EXPECT_EQ(stoppedWait.get(), std::make_pair(false, true));
  EXPECT_EQ(left, 2);

  HandOver<int> idle(0);
  auto locked = idle.lock();
  EXPECT_FALSE(locked.waitUntil(std::chrono::steady_clock::now() + 10ms, [](int v) { return v == 1; }));
  EXPECT_FALSE(locked.stopped());
}

}  // namespace
}  // namespace zentaria
