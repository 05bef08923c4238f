#include "process/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/environment.h"
#include "fake_games.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

TEST(ChildProcess, PassesArgumentsExactlyAndCapturesOutput) {
  // The first argument selects the printing mode and is not printed itself. The others are hard to
  // quote on a Windows command line: an empty one, quotes inside, and backslashes at the end or
  // before a quote.
  const std::vector<std::string> arguments{"--print-args", "two words", "",       "çğıİöşü",  "a\"b\\",
                                           "-x",           "C:\\dir\\", "\\\\\"", "tab\there"};
  const auto output = runAndCapture(test::fakeGameProgram().string(), arguments);
  ASSERT_TRUE(output.has_value()) << output.error().message;
  // One line for each argument, so the empty one shows as the blank line after "two words".
  EXPECT_EQ(*output, "two words\n\nçğıİöşü\na\"b\\\n-x\nC:\\dir\\\n\\\\\"\ntab\there\n");
}

TEST(ChildProcess, StandardStreamsOnTheNullDeviceAndWorkingDirectoryAsAsked) {
  const test::TempDir dir;
  const ScopedEnvironmentVariable stdio("ZENTARIA_FAKE_STDIO", dir.file("stdio"));
  // The 1 is not the status: the fake game returns 3 when this variable is set.
  const ScopedEnvironmentVariable exit("ZENTARIA_FAKE_EXIT", "1");
  ChildOptions options;
  options.workingDirectory = dir.file("çalışma klasörü");
  // Going through u8string makes the path read the bytes as UTF-8 and not in the system's code
  // page, which would garble the Turkish letters on Windows.
  std::filesystem::create_directory(
      std::filesystem::path(std::u8string(options.workingDirectory.begin(), options.workingDirectory.end())));
  auto child = ChildProcess::start(test::fakeGameProgram().string(), {}, options);
  ASSERT_TRUE(child.has_value()) << child.error().message;
  EXPECT_EQ(child->wait().value(), 3);

  std::istringstream report(test::readFile(dir.file("stdio")));
  std::string line;
  // The report holds one line for each of streams 0, 1 and 2, then the working directory.
  for (int fd = 0; fd <= 2; ++fd) {
    ASSERT_TRUE(std::getline(report, line));
    EXPECT_EQ(line, test::nullDeviceName) << "stream " << fd;
  }
  ASSERT_TRUE(std::getline(report, line));
  const auto path = [](const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  };
  // Compares the folders themselves, as the child may spell the same folder differently, for
  // instance with symbolic links resolved.
  EXPECT_TRUE(std::filesystem::equivalent(path(line), path(options.workingDirectory))) << line;
}

// A process that leaves at once, with a thread of its own still running, gives the status asked
// for and what it had written but not yet flushed, and runs none of its exit handlers.
TEST(ChildProcess, AnImmediateExitFlushesTheOutputAndRunsNoHandler) {
  ChildOptions options;
  options.captureOutput = true;
  auto child = ChildProcess::start(test::fakeGameProgram().string(), {"--exit-immediately", "7"}, options);
  ASSERT_TRUE(child.has_value()) << child.error().message;
  const auto output = child->readOutput();
  ASSERT_TRUE(output.has_value()) << output.error().message;
  EXPECT_EQ(*output, "written before the exit\n");
  EXPECT_EQ(child->wait().value(), 7);
}

// A wait with a limit gives nothing while the child runs (it cannot end before it is released), and
// its status once it has ended, at once; so does every later wait.
TEST(ChildProcess, AWaitWithALimitEndsWithTheChildOrTheLimit) {
  const test::TempDir dir;
  const ScopedEnvironmentVariable release("ZENTARIA_FAKE_RELEASE", dir.file("release"));
  auto child = ChildProcess::start(test::fakeGameProgram().string(), {});
  ASSERT_TRUE(child.has_value()) << child.error().message;
  // Two layers: the result tells whether waiting worked, the optional inside whether the child has
  // ended.
  const auto running = child->waitFor(std::chrono::milliseconds(20));
  ASSERT_TRUE(running.has_value()) << running.error().message;
  EXPECT_FALSE(running->has_value());
  // The fake game looks for this file every 10 ms and then returns 0, so the minute below is only
  // an upper limit.
  dir.write("release", "");
  const auto ended = child->waitFor(std::chrono::minutes(1));
  ASSERT_TRUE(ended.has_value()) << ended.error().message;
  EXPECT_EQ(ended->value_or(-1), 0);
  EXPECT_EQ(child->wait().value_or(-1), 0);  // waited again: the same status, at once
  EXPECT_EQ(child->waitFor(std::chrono::milliseconds(0)).value_or(std::nullopt), 0);
}

// The error comes from start itself, so there is no child to wait for.
TEST(ChildProcess, StartFailureNamesTheProgramAndTheReason) {
  const auto missing = ChildProcess::start("./no-such-program", {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "./no-such-program: " + test::fileNotFoundMessage());
}

}  // namespace
}  // namespace zentaria
