#include "core/sequence_checker.h"

#include <gtest/gtest.h>

#include <future>

namespace zentaria {
namespace {

// Where the checks are live, the thread of the first call owns the checker and no other passes;
// an optimised build checks nothing.
TEST(SequenceChecker, OnlyTheFirstCallersThreadPasses) {
  SequenceChecker checker;
  EXPECT_TRUE(checker.onOwnThread());
  const bool elsewhere = std::async(std::launch::async, [&] { return checker.onOwnThread(); }).get();
  EXPECT_TRUE(checker.onOwnThread());
#ifdef NDEBUG
  EXPECT_TRUE(elsewhere);
#else
  EXPECT_FALSE(elsewhere);
#endif
}

}  // namespace
}  // namespace zentaria
