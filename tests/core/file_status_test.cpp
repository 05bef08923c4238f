#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/file_replacement.h"
#include "core/file_status.h"
#include "core/native_path.h"
#include "core/open_file.h"
#include "core/whole_file.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

std::optional<FileIdentity> identityAt(const std::string& path) {
  const auto status = fileStatusAt(path);
  return status ? std::optional(status->identity) : std::nullopt;
}

// However a path to it is spelled and whichever call looked, one file has one identity, and a
// file beside it (in the same folder, in another, of the same size and bytes) another.
TEST(FileStatus, OneFileHasOneIdentityHoweverItIsReached) {
  const test::TempDir dir;
  const std::string path = dir.write("oyun/veri/a.pak", "same bytes");
  dir.write("oyun/veri/b.pak", "same bytes");
  dir.write("oyun/b.pak", "same bytes");
  const std::string folder = dir.file("oyun");
  const auto expected = identityAt(path);
  ASSERT_TRUE(expected.has_value());

  const struct {
    const char* name;
    std::function<std::optional<FileIdentity>()> identity;
  } ways[] = {
      {"a path through . and ..", [&] { return identityAt(folder + "/./veri/../veri/a.pak"); }},
      {"the other separator", [&] { return identityAt(dir.file("oyun\\veri\\a.pak")); }},
      {"a path relative to the working folder",
       [&] {
         const std::filesystem::path before = std::filesystem::current_path();
         std::filesystem::current_path(nativePath(folder));
         auto identity = identityAt("veri/a.pak");
         std::filesystem::current_path(before);
         return identity;
       }},
      {"opened for reading",
       [&] {
         auto file = OpenFile::openForReading(path);
         return file && file->statusWhenOpened() ? std::optional(file->statusWhenOpened()->identity) : std::nullopt;
       }},
      {"a hard link's other name",
       [&] {
         std::error_code error;
         std::filesystem::create_hard_link(nativePath(path), nativePath(folder + "/veri/link.pak"), error);
         return error ? std::nullopt : identityAt(folder + "/veri/link.pak");
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    EXPECT_EQ(way.identity(), expected);
  }
  for (const char* other : {"oyun/veri/b.pak", "oyun/b.pak"}) {
    SCOPED_TRACE(other);
    const auto identity = identityAt(dir.file(other));
    ASSERT_TRUE(identity.has_value());
    EXPECT_NE(*identity, *expected);
  }
}

// A file put in place by a replacement is the staged file the writer had open, and what it
// replaced is the file that was at the name: the identities the sync's record of its own writes
// keys on (a file written in place keeps its identity; a replaced one takes the staged file's).
TEST(FileStatus, AReplacementPutsTheStagedFileInPlaceOfTheOneItNames) {
  const test::TempDir dir;
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over a file" : "into an empty name");
    const std::string path = dir.file(existed ? "veri/var.pak" : "veri/yok.pak");
    std::filesystem::create_directories(nativePath(dir.file("veri")));
    if (existed) dir.write("veri/var.pak", "the old contents");
    const auto old = identityAt(path);
    auto begun = FileReplacement::begin(path);
    ASSERT_TRUE(begun.has_value()) << begun.error().message;
    const auto staged = begun->file.identity();
    ASSERT_TRUE(staged.has_value()) << staged.error().message;
    EXPECT_EQ(begun->replacement.replaced(), old);
    if (old) {
      EXPECT_NE(*staged, *old);
    }
    ASSERT_TRUE(begun->file.write("new").has_value());
    ASSERT_TRUE(begun->file.close().has_value());
    const Status committed = begun->replacement.commit();
    ASSERT_TRUE(committed.has_value()) << committed.error().message;
    EXPECT_EQ(identityAt(path), std::optional(*staged));
    EXPECT_EQ(readWholeFile(path, 64).value_or("unreadable"), "new");
  }
}

}  // namespace
}  // namespace zentaria
