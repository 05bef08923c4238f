#include "core/native_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/open_file.h"
#include "core/whole_file.h"
#include "support/results.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

// Manifest paths and settings name files in UTF-8 with either separator; on every platform they
// must reach the same file, non-ASCII names intact.
TEST(NativePath, EitherSeparatorAndNonAsciiNamesReachTheSameFile) {
  const test::TempDir game;
  const test::WorkingDirectory cwd(game.path());
  std::filesystem::create_directories(nativePath("veri/çğıİöşü"));

  auto writer = OpenFile::create("veri\\çğıİöşü\\harita dosyası.pak");
  ASSERT_TRUE(writer.has_value()) << writer.error().message;
  ASSERT_TRUE(writer->write("bytes\r\nkept as written").has_value());
  ASSERT_TRUE(writer->close().has_value());

  for (const char* path :
       {"veri/çğıİöşü/harita dosyası.pak", "veri\\çğıİöşü/harita dosyası.pak", "./veri/çğıİöşü\\harita dosyası.pak"}) {
    const auto read = readWholeFile(path, 1024);
    ASSERT_TRUE(read.has_value()) << path << ": " << read.error().message;
    EXPECT_EQ(*read, "bytes\r\nkept as written") << path;
  }
  EXPECT_TRUE(std::filesystem::exists(game.path() / std::filesystem::path(u8"veri/çğıİöşü/harita dosyası.pak")));
  EXPECT_EQ(test::errorOf(readWholeFile("veri/eksik.pak", 1024)), "open veri/eksik.pak: No such file or directory");
}

}  // namespace
}  // namespace zentaria
