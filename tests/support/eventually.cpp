/*
 * Polls a condition until it holds or time runs out, testing it before the clock so that even a
 * zero limit gives one check.
 */
#include "support/eventually.h"

#include <thread>

namespace zentaria::test {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace zentaria::test
