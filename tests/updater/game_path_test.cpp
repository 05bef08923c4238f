#include "updater/game_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentaria {
namespace {

TEST(GamePath, AcceptsPathsInsideTheGameFolder) {
  for (const char* path : {"Zentar.exe", "data/file.dat", "data\\file.dat", "data/../file.dat", "data\\..\\file.dat",
                           "./a", "a/./b", "a//b", "a/b/../../c", "..a/b", "a..", "...", "çğıİöşü/dosya.pak",
                           "a/b\\..\\c", "1:x"}) {
    EXPECT_TRUE(checkGamePath(path).has_value()) << path;
  }
}

TEST(GamePath, RefusesPathsThatLeaveIt) {
  using namespace std::string_literals;
  for (const std::string& path : std::vector<std::string>{"/etc/passwd", "\\Windows\\x", "\\\\server\\share\\x", "C:\\Windows\\x", "c:x",
                                 "Z:/x", "..", "../x", "..\\x", "data/../../x", "data\\..\\..\\x", "a/b/../../../x",
                                 "./../x", "a/..\\..", "data/x\0/../../../y"s}) {
    const Status result = checkGamePath(path);
    ASSERT_FALSE(result.has_value()) << path;
    EXPECT_EQ(result.error().message, "dosya yolu reddedildi: " + path);
  }
}

}  // namespace
}  // namespace zentaria
