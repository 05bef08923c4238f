#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "core/environment.h"
#include "fake_games.h"
#include "process/child_process.h"
#include "support/run_and_wait.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

TEST(ChildProcessWindows, ReportsExitStatus) {
  const ScopedEnvironmentVariable exit("ZENTARIA_FAKE_EXIT", "1");
  const std::string program = test::fakeGameProgram().string();
  EXPECT_EQ(test::runAndWait(program, {}).value(), 3);
  const auto failing = runAndCapture(program, {});
  ASSERT_FALSE(failing.has_value());
  EXPECT_EQ(failing.error().message, program + ": exit status 3");
}

// The system tools are console programs; the launcher starts them without a console window, so
// none flashes up while it counts or ends games.
TEST(ChildProcessWindows, ToolsStartWithoutAConsoleWindow) {
  const test::TempDir dir;
  const ScopedEnvironmentVariable stdio("ZENTARIA_FAKE_STDIO", dir.file("stdio"));
  const ScopedEnvironmentVariable exit("ZENTARIA_FAKE_EXIT", "1");
  ASSERT_EQ(test::runAndWait(test::fakeGameProgram().string(), {}).value(), 3);
  // A console program started so gets a console of its own that has no window (CREATE_NO_WINDOW).
  const std::string report = test::readFile(dir.file("stdio"));
  EXPECT_NE(report.find("\nconsole: its own, window: none\n"), std::string::npos) << report;
}

// A handle the launcher (or a library in it) made inheritable is still not handed to a program it
// starts: only the handles on the inherited-handle list are.
TEST(ChildProcessWindows, InheritsNothingButItsStandardStreams) {
  const test::TempDir dir;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE file = CreateFileW((dir.path() / "held.dat").c_str(), GENERIC_WRITE, 0, &inheritable, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string value = std::to_string(reinterpret_cast<std::uintptr_t>(file));
  const auto report = runAndCapture(test::fakeGameProgram().string(), {"--print-handles", value});
  ASSERT_TRUE(report.has_value()) << report.error().message;
  EXPECT_EQ(report->find("held.dat"), std::string::npos) << *report;
  CloseHandle(file);
}

}  // namespace
}  // namespace zentaria
