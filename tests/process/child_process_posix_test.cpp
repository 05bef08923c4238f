#include <gtest/gtest.h>

#include "process/child_process.h"

namespace zentaria {
namespace {

TEST(ChildProcessPosix, ReportsExitStatusAndSignals) {
  EXPECT_EQ(runAndWait("/bin/sh", {"-c", "exit 7"}).value(), 7);
  EXPECT_EQ(runAndWait("/bin/sh", {"-c", "kill -9 $$"}).value(), 128 + 9);

  const auto failing = runAndCapture("/bin/sh", {"-c", "echo partial; exit 2"});
  ASSERT_FALSE(failing.has_value());
  EXPECT_EQ(failing.error().message, "/bin/sh: exit status 2");
}

}  // namespace
}  // namespace zentaria
