#include "core/file_replacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// Another sync may clean the staged file's folder at any moment of a replacement (two game
// folders can share one): while the file is written, and once it is closed before it is put in
// place. The staged file is left alone throughout; and the file put in place is no staged file any
// more: renamed to a staged name by the player, it is the player's and stays.
TEST(FileReplacement, AnotherSyncsCleanupLeavesAReplacementUnderWay) {
  const test::TempDir dir;
  const std::string target = dir.write("shared/a.pak", "old");
  const std::string folder = dir.file("shared");
  auto begun = FileReplacement::begin(target);
  ASSERT_TRUE(begun.has_value()) << begun.error().message;
  ASSERT_TRUE(begun->file.write("new ").has_value());
  removeStagedFiles(folder);
  ASSERT_TRUE(begun->file.write("bytes").has_value());
  ASSERT_TRUE(begun->file.close().has_value());
  removeStagedFiles(folder);
  const Status committed = begun->replacement.commit();
  ASSERT_TRUE(committed.has_value()) << committed.error().message;
  EXPECT_EQ(test::readFile(target), "new bytes");

  fs::rename(target, dir.path() / "shared/~ZT0000E.TMP");
  removeStagedFiles(folder);
  EXPECT_EQ(test::readFile(dir.path() / "shared/~ZT0000E.TMP"), "new bytes");
}

}  // namespace
}  // namespace zentaria
