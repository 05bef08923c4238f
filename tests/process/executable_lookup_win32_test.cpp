/*
 * Checks findExecutable on Windows: folder order, extension order, quoted entries, relative
 * entries and folder names with non-ASCII letters. The fixture makes one temporary folder the
 * working directory and puts the genuine tools in another. Paths are compared as files and not as
 * text. Where a tool is also run, it prints its own path, so the test sees which copy was started.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/environment.h"
#include "fake_games.h"
#include "process/child_process.h"
#include "process/executable_lookup.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// A path built from a plain string would be read in the code page on Windows; the u8string marks
// the bytes as UTF-8.
fs::path utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// Copies of the fake game stand in for system tools; "--print-path" tells which copy ran.
class LookupWindows : public testing::Test {
 protected:
  // Relies on work being declared above cwd, since members are constructed in that order.
  LookupWindows() : cwd(work.path()) {}
  std::string tool(const test::TempDir& dir, const std::string& relative) {
    return test::installFakeGame(dir.path(), relative);
  }
  // Whether `found` is the same file as `expected`, letter case and separators aside.
  static testing::AssertionResult same(const Result<std::string>& found, const std::string& expected) {
    // Returning the reason as an assertion result puts the lookup's error, or the wrong path
    // found, into the failure message.
    if (!found) return testing::AssertionFailure() << found.error().message;
    if (!fs::equivalent(utf8Path(*found), utf8Path(expected))) return testing::AssertionFailure() << *found;
    return testing::AssertionSuccess();
  }
  test::TempDir work;  // the working directory, where a planted tool waits
  test::TempDir bin;
  test::WorkingDirectory cwd;
};

// The folder counts before the extension, and within a folder the order of the extension list
// decides. Folder "one" holds both an .exe and a .cmd, so ".COM;.EXE;.CMD" gives the .exe and
// ".CMD;.EXE" the .cmd, while "two" is not reached.
TEST_F(LookupWindows, TriesEachFolderInOrderWithEachExtension) {
  tool(bin, "one\\tasklist.exe");
  bin.write("one\\tasklist.cmd", "@echo one");
  tool(bin, "two\\tasklist.exe");
  tool(bin, "with space\\taskkill.exe");
  const std::string path = bin.file("missing") + ";" + bin.file("one") + ";" + bin.file("two");
  EXPECT_TRUE(same(findExecutable("tasklist", path, ".COM;.EXE;.CMD"), bin.file("one\\tasklist.exe")));
  EXPECT_TRUE(same(findExecutable("tasklist", path, ".CMD;.EXE"), bin.file("one\\tasklist.cmd")));
  EXPECT_TRUE(same(findExecutable("tasklist", path, ""), bin.file("one\\tasklist.exe")));  // the default list
  // A name that already ends in a listed extension is tried as written first.
  EXPECT_TRUE(same(findExecutable("tasklist.exe", bin.file("two"), ".COM;.EXE"), bin.file("two\\tasklist.exe")));
  // Quotes around a folder in the list are not part of its name.
  EXPECT_TRUE(same(findExecutable("taskkill", "\"" + bin.file("with space") + "\"", ".EXE"),
                   bin.file("with space\\taskkill.exe")));
  // The folder has only an .exe, which is not on this list, so the lookup must fail and not fall
  // back to other extensions.
  EXPECT_FALSE(findExecutable("tasklist", bin.file("two"), ".CMD").has_value());
}

TEST_F(LookupWindows, NeverRunsTheWorkingDirectorysProgram) {
  tool(work, "tasklist.exe");
  tool(work, "sub\\tasklist.exe");
  const std::string genuine = tool(bin, "tools\\tasklist.exe");
  const std::string tools = bin.file("tools");
  // The entries passed over are ".", empty ones, a pair of quotes with nothing between, and
  // relative folders. Each list also names the genuine folder, so a lookup that stopped at a bad
  // entry would fail.
  for (const std::string& path :
       {".;" + tools, ";" + tools, tools + ";", "sub;" + tools, ".\\sub;;" + tools, "\"\";" + tools}) {
    EXPECT_TRUE(same(findExecutable("tasklist", path, ".EXE"), genuine)) << path;
  }

  const ScopedEnvironmentVariable path("PATH", ".;sub;" + tools);
  const auto ran = runAndCapture("tasklist", {"--print-path"});
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  // Drops the line feed that the fake game prints after its path.
  EXPECT_TRUE(same(ran->substr(0, ran->size() - 1), genuine)) << *ran;
}

// The letters ğ and ş are missing from many code pages, so a conversion through one would lose the
// folder. The lookup with no list given and the start of the program both take the folder from
// PATH.
TEST_F(LookupWindows, FolderNamesKeepTheirLetters) {
  const std::string genuine = tool(bin, "araçlar ğüş\\tasklist.exe");
  const ScopedEnvironmentVariable path("PATH", bin.file("araçlar ğüş"));
  EXPECT_TRUE(same(findExecutable("tasklist"), genuine));
  const auto ran = runAndCapture("tasklist", {"--print-path"});
  ASSERT_TRUE(ran.has_value()) << ran.error().message;
  EXPECT_TRUE(same(ran->substr(0, ran->size() - 1), genuine)) << *ran;
}

}  // namespace
}  // namespace zentaria
