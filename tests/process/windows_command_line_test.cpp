/*
 * Checks how arguments are quoted and joined into the single command line that a Windows program
 * splits again by itself.
 */
#include "process/windows_command_line.h"

#include <gtest/gtest.h>

namespace zentaria {
namespace {

TEST(WindowsCommandLine, QuotesArgumentsForTheWindowsParser) {
  const struct {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"q7m2x9k4v8c1n5b3z6w0ht", "q7m2x9k4v8c1n5b3z6w0ht"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"a\\\\b", "a\\\\b"},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"trailing\\ \\", "\"trailing\\ \\\\\""},
      {"çğıİöşü dosya", "\"çğıİöşü dosya\""},
      {"/F", "/F"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteWindowsArgument(c.argument), c.quoted) << c.argument;
}

TEST(WindowsCommandLine, JoinsProgramAndArguments) {
  EXPECT_EQ(windowsCommandLine("taskkill", {"/F", "/IM", "Zentar.exe"}), "taskkill /F /IM Zentar.exe");
  EXPECT_EQ(windowsCommandLine("C:\\Program Files\\x.exe", {"a b", ""}), "\"C:\\Program Files\\x.exe\" \"a b\" \"\"");
  EXPECT_EQ(windowsCommandLine("./Zentar.exe", {"token"}), "./Zentar.exe token");
}

}  // namespace
}  // namespace zentaria
