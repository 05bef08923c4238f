#include "process/child_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fake_games.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

TEST(ChildProcess, PassesArgumentsExactlyAndCapturesOutput) {
  const std::vector<std::string> arguments{"--print-args", "two words", "", "çğıİöşü", "a\"b\\", "-x"};
  const auto output = runAndCapture(test::fakeGameProgram().string(), arguments);
  ASSERT_TRUE(output.has_value()) << output.error().message;
  EXPECT_EQ(*output, "two words\n\nçğıİöşü\na\"b\\\n-x\n");
}

TEST(ChildProcess, StandardStreamsOnTheNullDeviceAndWorkingDirectoryAsAsked) {
  const test::TempDir dir;
  test::setVariable("ZENTARIA_FAKE_STDIO", dir.file("stdio"));
  test::setVariable("ZENTARIA_FAKE_EXIT", "1");
  ChildOptions options;
  options.workingDirectory = dir.path().string();
  auto child = ChildProcess::start(test::fakeGameProgram().string(), {}, options);
  ::unsetenv("ZENTARIA_FAKE_STDIO");
  ::unsetenv("ZENTARIA_FAKE_EXIT");
  ASSERT_TRUE(child.has_value()) << child.error().message;
  EXPECT_EQ(child->wait().value(), 3);
  EXPECT_EQ(test::readFile(dir.file("stdio")), "/dev/null\n/dev/null\n/dev/null\n" + dir.path().string() + "\n");
}

TEST(ChildProcess, ReportsExitStatusAndStartFailures) {
  EXPECT_EQ(runAndWait("/bin/sh", {"-c", "exit 7"}).value(), 7);
  EXPECT_EQ(runAndWait("/bin/sh", {"-c", "kill -9 $$"}).value(), 128 + 9);

  const auto failing = runAndCapture("/bin/sh", {"-c", "echo partial; exit 2"});
  ASSERT_FALSE(failing.has_value());
  EXPECT_EQ(failing.error().message, "/bin/sh: exit status 2");

  const auto missing = ChildProcess::start("./no-such-program", {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "./no-such-program: No such file or directory");
}

}  // namespace
}  // namespace zentaria
