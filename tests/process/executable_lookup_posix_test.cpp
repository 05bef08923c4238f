/*
 * Checks findExecutable on POSIX systems with small shell scripts spread over temporary folders:
 * the order of the folders, what counts as a program, and that relative entries of the path list
 * are passed over. The fixture makes one temporary folder the working directory and keeps the
 * tools meant to be found in another. The last test also runs a tool by its bare name, to show
 * that starting a program follows the same lookup.
 */
#include "process/executable_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/environment.h"
#include "process/child_process.h"
#include "support/platform.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// A shell script named `name` in `directory` that prints `words`.
std::string writeTool(const test::TempDir& dir, const std::string& relative, const std::string& words) {
  const std::string path = dir.write(relative, "#!/bin/sh\necho " + words + "\n");
  // Without the execute permission the lookup would pass the script over as no program.
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Members are constructed in the order they are declared, so work must stay above cwd, which is
// given its path.
class LookupTest : public testing::Test {
 protected:
  LookupTest() : cwd(work.path()) {}
  test::TempDir work;  // the working directory, where a planted tool waits
  test::TempDir bin;
  test::WorkingDirectory cwd;
};

// A folder that does not exist is skipped without an error. Swapping the two others swaps the
// result, so the order of the list decides.
TEST_F(LookupTest, FindsToolInPathDirectoriesInOrder) {
  const std::string first = writeTool(bin, "one/tasklist", "one");
  writeTool(bin, "two/tasklist", "two");
  const std::string path = bin.file("missing") + ":" + bin.file("one") + ":" + bin.file("two");
  EXPECT_EQ(findExecutable("tasklist", path, "").value(), first);
  EXPECT_EQ(findExecutable("tasklist", bin.file("two") + ":" + bin.file("one"), "").value(), bin.file("two/tasklist"));
}

TEST_F(LookupTest, SkipsFilesThatAreNotPrograms) {
  bin.write("one/tasklist", "not executable");
  // A folder normally has execute permission too, so a check of the permission alone would take it
  // for the tool.
  fs::create_directories(bin.path() / "two/tasklist");
  writeTool(bin, "three/tasklist", "three");
  EXPECT_EQ(findExecutable("tasklist", bin.file("one") + ":" + bin.file("two") + ":" + bin.file("three"), "").value(),
            bin.file("three/tasklist"));
}

TEST_F(LookupTest, NeverRunsTheWorkingDirectorysProgram) {
  writeTool(work, "tasklist", "planted");
  writeTool(work, "sub/tasklist", "planted");
  writeTool(bin, "tools/tasklist", "genuine");
  // An empty entry, whether leading, trailing or between two colons, traditionally means the
  // working directory on POSIX systems, just as "." does. Relative folders such as "sub" depend on
  // it as well.
  for (const std::string& path : {std::string(".:") + bin.file("tools"), ":" + bin.file("tools"),
                                  bin.file("tools") + ":", "sub:" + bin.file("tools"), "./sub::" + bin.file("tools")}) {
    const auto found = findExecutable("tasklist", path, "");
    ASSERT_TRUE(found.has_value()) << path;
    EXPECT_EQ(*found, bin.file("tools/tasklist")) << path;
  }

  // The same rule when the list comes from the environment; the word printed tells which script
  // ran.
  const ScopedEnvironmentVariable path("PATH", ".::sub:" + bin.file("tools"));
  EXPECT_EQ(runAndCapture("tasklist", {}).value(), "genuine\n");
}

}  // namespace
}  // namespace zentaria
