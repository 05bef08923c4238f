#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "core/file_status.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// A program that rewrites a file in place and sets its modification time back (as a copy that
// keeps times does) leaves it at another version all the same: its status-change time moved,
// which no program can set. Rewritten until the file system's clock has moved on from the first
// write, however coarse it is.
TEST(FileStatus, ARewriteWithItsTimeSetBackIsAnotherVersion) {
  const test::TempDir dir;
  const std::string path = dir.write("a.dat", "first");
  const auto before = fileStatusAt(path);
  ASSERT_TRUE(before.has_value());
  struct stat written{};
  ASSERT_EQ(::stat(path.c_str(), &written), 0);
  std::optional<FileStatus> after;
  EXPECT_TRUE(test::eventually(
      [&] {
        {
          std::ofstream rewrite(path, std::ios::binary | std::ios::trunc);
          rewrite << "other";
        }
        const struct timespec times[2] = {{0, UTIME_OMIT}, written.st_mtim};
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return false;
        after = fileStatusAt(path);
        return after && after->version != before->version;
      },
      std::chrono::seconds(10)));
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->identity, before->identity);
  EXPECT_EQ(after->version.size, before->version.size);
  EXPECT_EQ(after->version.modified, before->version.modified);
}

}  // namespace
}  // namespace zentaria
