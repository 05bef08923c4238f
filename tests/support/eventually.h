#pragma once

#include <chrono>
#include <functional>

namespace zentaria::test {

// Whether `condition` holds within `limit`, checked at once and then every few milliseconds. For
// what no event of the test's own announces (a file another process writes, a port another
// process opens, a list another thread changes); `limit` only bounds a hang.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace zentaria::test
