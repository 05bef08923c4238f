#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/native_path.h"
#include "core/open_file.h"
#include "core/whole_file.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

// A game folder deep enough that its files' paths pass the ordinary limit of 260 characters.
TEST(NativePathWindows, PathsOverTheOrdinaryLimitReachTheirFiles) {
  const test::TempDir game;
  const test::WorkingDirectory cwd(game.path());
  std::string folder = "veri";
  while (folder.size() < 300) folder += "/klas\xC3\xB6r " + std::string(40, 'x');
  const std::string file = folder + "\\harita dosyas\xC4\xB1.pak";
  ASSERT_GT(utf8Path(game.path()).size() + 1 + file.size(), 300U);

  std::error_code error;
  std::filesystem::create_directories(nativePath(folder), error);
  ASSERT_FALSE(error) << error.message();
  auto writer = OpenFile::create(file);
  ASSERT_TRUE(writer.has_value()) << writer.error().message;
  ASSERT_TRUE(writer->write("bytes").has_value());
  ASSERT_TRUE(writer->close().has_value());
  EXPECT_EQ(readWholeFile(file, 1024).value_or("unreadable"), "bytes");
  EXPECT_EQ(readWholeFile("./" + file, 1024).value_or("unreadable"), "bytes");  // a relative path, either separator
  EXPECT_EQ(readWholeFile(utf8Path(game.path()) + "/" + file, 1024).value_or("unreadable"), "bytes");
  EXPECT_TRUE(std::filesystem::exists(nativePath(file)));
}

// Ordinary paths stay as they were written, so messages show them unchanged.
TEST(NativePathWindows, ShortPathsKeepTheirForm) {
  EXPECT_EQ(utf8Path(nativePath("veri/a.pak")), "veri/a.pak");
  EXPECT_EQ(utf8Path(nativePath("C:\\Oyunlar\\Zentaria")), "C:\\Oyunlar\\Zentaria");
}

}  // namespace
}  // namespace zentaria
