/*
 * Checks that a write goes to a .partial file beside the target and is then renamed over it, so a
 * failure at either step keeps the old contents.
 */
#include "core/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/platform.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

TEST(WholeFile, WriteReplacesTheFileAndLeavesNoTemporary) {
  const test::TempDir dir;
  // The old text is longer, so bytes left over from it would show in the comparison.
  const std::string path = dir.write("launcher.ini", "old content, longer than the new");
  ASSERT_TRUE(writeWholeFile(path, "new").has_value());
  EXPECT_EQ(readWholeFile(path, 1024).value_or("unreadable"), "new");
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

// A write that cannot finish leaves what was there, and no temporary file beside it.
TEST(WholeFile, FailedWriteLeavesTheOldFile) {
  const test::TempDir dir;
  const std::string folder = dir.file("folder");
  dir.write("folder/inside", "kept");
  EXPECT_EQ(test::errorOf(writeWholeFile(dir.file("missing/x.json"), "new")),
            "open " + dir.file("missing/x.json") + ".partial: " + test::folderNotFoundMessage());

  // The .partial file can be opened here, since the parent folder exists; the failure comes at the
  // rename, because the target is a folder with a file in it.
  const Status ontoFolder = writeWholeFile(folder, "new");
  ASSERT_FALSE(ontoFolder.has_value());
  EXPECT_TRUE(ontoFolder.error().message.starts_with("rename " + folder + ".partial: ")) << ontoFolder.error().message;
  EXPECT_EQ(readWholeFile(dir.file("folder/inside"), 1024).value_or("unreadable"), "kept");
  EXPECT_FALSE(std::filesystem::exists(folder + ".partial"));
}

}  // namespace
}  // namespace zentaria
