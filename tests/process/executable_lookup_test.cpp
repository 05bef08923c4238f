/*
 * Checks the error of a lookup that finds nothing outside the working directory, first with no
 * such program anywhere and then with one planted there. The second message must say why the
 * planted program was passed over, and runAndCapture must give the same text.
 */
#include "process/executable_lookup.h"

#include <gtest/gtest.h>

#include "core/environment.h"
#include "fake_games.h"
#include "process/child_process.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

TEST(ExecutableLookup, FailsWhenOnlyTheWorkingDirectoryHasIt) {
  const test::TempDir work;
  const test::TempDir bin;
  const test::WorkingDirectory cwd(work.path());
  const std::string separator(1, test::pathListSeparator);
  // The working directory is still empty here, so the message has no explanation in parentheses.
  const auto missing = findExecutable("tasklist", "." + separator + bin.file("none"), ".EXE");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "exec: tasklist: not found in PATH");

  test::installFakeGame(work.path(), std::string("tasklist") + test::programSuffix);
  // The two separators in a row add an empty entry, so the list names the working directory twice.
  const auto planted = findExecutable("tasklist", "." + separator + separator + bin.file("none"), ".COM;.EXE");
  ASSERT_FALSE(planted.has_value());
  EXPECT_EQ(planted.error().message,
            "exec: tasklist: not found in PATH (the program of that name in the working directory is never run)");

  // No program is started: the lookup fails first, and its message arrives unchanged.
  const ScopedEnvironmentVariable path("PATH", ".");
  const auto run = runAndCapture("tasklist", {});
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error().message, planted.error().message);
}

}  // namespace
}  // namespace zentaria
