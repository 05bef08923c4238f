/*
 * Pins down which paths checkGamePath accepts, the normal form it returns for them, and how
 * gamePathRefusal explains a refusal. The first two tests send every row through both functions,
 * so the two cannot drift apart: a result goes with an empty reason, an error with a non-empty
 * one. The last test compares the reasons word for word. Near misses of a forbidden name sit in
 * the accepting table and the forbidden spellings in the refusing one, which fixes each boundary
 * from both sides.
 */
#include "updater/game_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentaria {
namespace {

// Both separators become '/', "." and empty parts drop out, and ".." removes the part before it:
// "a/b\..\c" is read as a, b, "..", c and ends as "a/c". A path that reduces to nothing, such as
// "a/..", comes back as ".", while a trailing separator is kept.
TEST(GamePath, AcceptsPathsInsideTheGameFolderAndNormalisesThem) {
  const struct {
    const char* path;
    const char* normal;
  } cases[] = {
      {"Zentar.exe", "Zentar.exe"},
      {"data/file.dat", "data/file.dat"},
      {"data\\file.dat", "data/file.dat"},
      {"data/../file.dat", "file.dat"},
      {"data\\..\\file.dat", "file.dat"},
      {"Screens/../escaped.txt", "escaped.txt"},
      {"./a", "a"},
      {"a/./b", "a/b"},
      {"a//b", "a/b"},
      {"a/b/../../c", "c"},
      {"a/b\\..\\c", "a/c"},
      {"..a/b", "..a/b"},
      {"a.b.c", "a.b.c"},
      {"çğıİöşü/dosya.pak", "çğıİöşü/dosya.pak"},
      {"data/", "data/"},
      {"a/b/..", "a/"},
      {"a/..", "."},
      {"", "."},
      // Near the device names, but none of them.
      {"console.dat", "console.dat"},
      {"com10", "com10"},
      {"lpt", "lpt"},
      {"auxiliary/nul2", "auxiliary/nul2"},
      {"data.con", "data.con"},
      {"COM\xC2\xB4", "COM\xC2\xB4"},
      // Near the settings file, but not it.
      {"data/launcher.ini", "data/launcher.ini"},
      {"launcher.ini/", "launcher.ini/"},
      {"launcher.ini.bak", "launcher.ini.bak"},
      {"launcher.inf", "launcher.inf"},
      {"LAUNCH~1.TXT", "LAUNCH~1.TXT"},
      {"LAUNCHER~1.INI", "LAUNCHER~1.INI"},
      {"~1.ini", "~1.ini"},
      {"LAUNCH~X.INI", "LAUNCH~X.INI"},
      // Near a download's staged name, but not it.
      {"~ZT0A1B2.TMP/x", "~ZT0A1B2.TMP/x"},
      {"~ZT0A1BG.TMP", "~ZT0A1BG.TMP"},
      {"~ZT0A1B.TMP", "~ZT0A1B.TMP"},
      {"~ZT0A1B2.TMP.bak", "~ZT0A1B2.TMP.bak"},
  };
  for (const auto& c : cases) {
    const auto result = checkGamePath(c.path);
    // Stops the test at the first refused row, because the next check dereferences the result,
    // which is undefined without a value.
    ASSERT_TRUE(result.has_value()) << c.path;
    EXPECT_EQ(*result, c.normal) << c.path;
    EXPECT_EQ(gamePathRefusal(c.path), "") << c.path;
  }
}

TEST(GamePath, RefusesPathsThatLeaveItOrThatWindowsCannotHold) {
  using namespace std::string_literals;
  // The s suffix keeps embedded null bytes: "x\0"s holds two characters, whereas the bare literal
  // would be read as a C string and end after "x".
  const std::vector<std::string> refused{
      // leaving the game folder
      "/etc/passwd", "\\Windows\\x", "\\\\server\\share\\x", "C:\\Windows\\x", "c:x", "Z:/x", "..", "../x", "..\\x",
      "data/../../x", "data\\..\\..\\x", "a/b/../../../x", "./../x", "a/..\\..",
      // device names, in any letter case and with any extension
      "CON", "data/NUL", "aux.dat", "COM1", "lpt9.txt", "Prn", "com0", "LPT0.tar.gz", "data/con/x.dat", "COM\xC2\xB9",
      "lpt\xC2\xB3.log",
      // streams, trailing dots and blanks, reserved characters, control characters
      "Zentar.exe:extra", "1:x", "data/a:b/c", "...", "a..", "data./x", "name ", "dir /x", "a<b", "a>b", "a\"b", "a|b",
      "a?b", "a*b", "tab\there", "line\nfeed", "del\x1f", "data/x\0/../../../y"s, "x\0"s,
      // the launcher's settings file, in every spelling that names it, and its Windows short names
      "launcher.ini", "./launcher.ini", "x/../launcher.ini", "data\\..\\launcher.ini", "LAUNCHER.INI", "Launcher.Ini",
      ".//launcher.ini", "launcher.ini.", "launcher.ini ", "LAUNCH~1.INI", "launch~2.ini", "LA4F2A~1.INI",
      "LAUNC~10.INI",
      // the names a download in progress takes, in any folder and letter case
      "~ZT0A1B2.TMP", "data/~zt9f8e7.tmp", "./~Zt00000.Tmp"};
  for (const std::string& path : refused) {
    const auto result = checkGamePath(path);
    ASSERT_FALSE(result.has_value()) << path;
    // The message quotes the path as it was given, not its normal form, so "./launcher.ini" keeps
    // its "./" there.
    EXPECT_EQ(result.error().message, "dosya yolu reddedildi: " + path);
    EXPECT_NE(gamePathRefusal(path), "") << path;
  }
}

TEST(GamePath, SaysWhyItRefuses) {
  // For a bad name only the offending part is quoted, in its own letter case: "data/Aux.dat/x"
  // yields "Aux.dat". A letter before the colon makes a drive prefix, but "1:x" is reported as a
  // name holding ':'. The "x/../Launcher.INI" row needs ".." resolved before the settings file is
  // recognised.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/etc/passwd", "a leading separator: not relative"},
      {"C:\\Windows\\x", "a drive prefix: not relative"},
      {"data/../../x", "a \"..\" that climbs above the game folder"},
      {"data/Aux.dat/x", "\"Aux.dat\" is a name Windows cannot hold: a device name"},
      {"data./x", "\"data.\" is a name Windows cannot hold: a trailing '.' or ' ', which Windows strips"},
      {"1:x", "\"1:x\" is a name Windows cannot hold: a ':' (a drive or an alternate data stream)"},
      {"a/tab\there", "\"tab\there\" is a name Windows cannot hold: a control character"},
      {"a?b", "\"a?b\" is a name Windows cannot hold: one of < > \" | ? *"},
      {"x/../Launcher.INI", "the launcher's settings file, which a sync never writes"},
      {"data/~ZT0A1B2.TMP", "a name the launcher gives a download in progress"},
  };
  for (const auto& [path, why] : cases) EXPECT_EQ(gamePathRefusal(path), why) << path;
}

}  // namespace
}  // namespace zentaria
