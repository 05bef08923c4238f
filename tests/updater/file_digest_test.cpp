#include "updater/file_digest.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zentaria {
namespace {

TEST(FileDigest, DigestsFileContent) {
  const test::TempDir dir;
  const struct {
    std::string content;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1'000'000, 'a'),  // crosses the 32 KiB read buffer many times
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(computeFileHash(dir.write("f", c.content)).value_or(""), c.digest) << c.content.size() << " bytes";
  }
}

// A file that cannot be read fails with the cause; the sync's digest of it is empty.
TEST(FileDigest, AFileThatCannotBeReadFailsWithTheCause) {
  const test::TempDir dir;
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.file("missing"), "open " + dir.file("missing") + ": "},
      {dir.path().string(), "open " + dir.path().string() + ": "},  // not a regular file, or a folder
      {"", "open : "},
  };
  for (const auto& c : cases) {
    const auto digest = computeFileHash(c.path);
    ASSERT_FALSE(digest) << c.path;
    EXPECT_TRUE(digest.error().message.starts_with(c.message)) << digest.error().message;
    EXPECT_EQ(digestFile(c.path).digest, "") << c.path;
  }
}

TEST(FileDigest, BackslashSeparatesDirectories) {
  const test::TempDir dir;
  dir.write("data/sub/f.dat", "abc");
  EXPECT_EQ(computeFileHash(dir.path().string() + "\\data\\sub/f.dat").value_or(""),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace zentaria
