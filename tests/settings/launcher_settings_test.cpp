/*
 * Writes a launcher.ini into a temporary directory for each test, passes its path to
 * readServerConfig or getServerFileListURL, and compares the parsed values or the exact error
 * message. Most cases sit in two tables, one for each reader; separate tests cover a missing file,
 * the size limit and rereading. The messages are compared whole, so a change of wording in the
 * readers has to be made here too.
 */
#include "settings/launcher_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/results.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// One launcher.ini and what reading it must give. `ip` also selects the expected outcome, so a
// case cannot expect success with an empty address, and `port` is not looked at when failure is
// expected.
struct ServerCase {
  const char* name;
  std::string file;
  std::string ip;  // empty: the call fails with `error`
  std::int64_t port;
  std::string error;
};

// GoogleTest prints a parameter with this operator when it describes a case; without it the output
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ServerCase& c) { return out << c.name; }

// One message covers an absent name, an empty value and a port that is no valid integer literal,
// so these cases cannot be told apart by their error.
constexpr const char* notFound = "IP_0 veya Port_0 bulunamadı";
// The line number is part of the text, so a case that uses this must have its stray line third in
// the file.
constexpr const char* strayLine = "line 3: neither '=' nor ':' in a line that is not a section header or a comment";

// `ascii` as a UTF-16 little-endian file with its byte-order mark.
std::string utf16le(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  // The braces append exactly two characters, so the zero byte is kept: '[' becomes 5B 00. This
  // widening is right for ASCII only.
  for (const char c : ascii) bytes.append({c, '\0'});
  return bytes;
}

class ReadServerConfigTest : public testing::TestWithParam<ServerCase> {};

TEST_P(ReadServerConfigTest, ReadsLoginServer) {
  const ServerCase& c = GetParam();
  const test::TempDir dir;
  const auto result = readServerConfig(dir.write("launcher.ini", c.file));
  // An error is expected here, and the assertion comes first because error() may be read only when
  // there is no value.
  if (c.ip.empty()) {
    ASSERT_FALSE(result.has_value()) << result->ip << ":" << result->port;
    EXPECT_EQ(result.error().message, c.error);
  } else {
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->ip, c.ip);
    EXPECT_EQ(result->port, c.port);
  }
}

// Names are matched with their case, and the port follows the integer literal rules, so 010 gives
// 8 and 080 counts as not found. A name above the first header can be used through a reference, as
// %(port)s gives 0x1F, which is 31, but IP_0 placed there does not stand in for one missing from
// the section. In ContinuationSwallowsPort the backslash joins the Port_0 line to the value of
// IP_0, which leaves no port. The lambda at the end makes each case's name part of its test name,
// so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    LauncherIni, ReadServerConfigTest,
    testing::Values(
        ServerCase{"Plain", "[LOGIN_SERVER]\nIP_0 = 10.1.2.3\nPort_0 = 7000\n", "10.1.2.3", 7000, ""},
        ServerCase{"HexPort", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 0X50\n", "h", 80, ""},
        ServerCase{"UnderscorePort", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 7_000\n", "h", 7000, ""},
        ServerCase{"OctalPort", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 010\n", "h", 8, ""},
        ServerCase{"PortRangeNotChecked", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = -1\n", "h", -1, ""},
        ServerCase{"BracketedIpv6", "[LOGIN_SERVER]\nIP_0 = [::1]\nPort_0 = 7000\n", "[::1]", 7000, ""},
        ServerCase{"IpNotTrimmedFurther", "[LOGIN_SERVER]\nIP_0 = ' h '\nPort_0 = 1\n", " h ", 1, ""},
        ServerCase{"ServerSectionMissing", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 1\n", "h", 1, ""},
        ServerCase{"Utf8Bom", "\xEF\xBB\xBF[LOGIN_SERVER]\r\nIP_0 = h\r\nPort_0 = 1\r\n", "h", 1, ""},
        ServerCase{"PortFromReference", "port = 0x1F\n[LOGIN_SERVER]\nIP_0 = h\nPort_0 = %(port)s\n", "h", 31, ""},
        ServerCase{"LowerCaseSection", "[login_server]\nIP_0 = h\nPort_0 = 7000\n", "", 0, notFound},
        ServerCase{"OctalWithEight", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 080\n", "", 0, notFound},
        ServerCase{"DoubleUnderscore", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 7__000\n", "", 0, notFound},
        ServerCase{"LeadingUnderscore", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = _7000\n", "", 0, notFound},
        ServerCase{"TrailingUnderscore", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 7000_\n", "", 0, notFound},
        ServerCase{"LettersPort", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = abc\n", "", 0, notFound},
        ServerCase{"EmptyPort", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 =\n", "", 0, notFound},
        ServerCase{"PortTooLarge", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 9223372036854775808\n", "", 0, notFound},
        ServerCase{"EmptyIp", "[LOGIN_SERVER]\nIP_0 = # none\nPort_0 = 1\n", "", 0, notFound},
        ServerCase{"IpOnlyInDefault", "IP_0 = h\n[LOGIN_SERVER]\nPort_0 = 1\n", "", 0, notFound},
        ServerCase{"ContinuationSwallowsPort", "[LOGIN_SERVER]\nIP_0 = a\\\nPort_0 = 80\n", "", 0, notFound},
        ServerCase{"StrayLine", "[LOGIN_SERVER]\nIP_0 = h\nstray\nPort_0 = 1\n", "", 0,
                   std::string("launcher.ini okunamadı: ") + strayLine},
        // Saved as UTF-16: the mark is skipped but the text is not converted, so no name matches
        // and the NUL left after the last line feed is a stray line.
        ServerCase{"Utf16", utf16le("[LOGIN_SERVER]\r\nIP_0 = h\r\nPort_0 = 7000\r\n"), "", 0,
                   "launcher.ini okunamadı: line 4: neither '=' nor ':' in a line that is not a section header or a "
                   "comment"},
        ServerCase{"Utf16WithoutFinalLineEnd", utf16le("[LOGIN_SERVER]\r\nIP_0 = h\r\nPort_0 = 7000"), "", 0,
                   notFound}),
    [](const testing::TestParamInfo<ServerCase>& test) { return std::string(test.param.name); });

TEST(ReadServerConfig, MissingFileIsUnreadable) {
  const test::TempDir dir;
  // file() is used here instead of write(), so the path names a file that was not created.
  const auto result = readServerConfig(dir.file("launcher.ini"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message,
            "launcher.ini okunamadı: open " + dir.file("launcher.ini") + ": No such file or directory");
}

// A settings file of a megabyte is read (comments can make it that long); a larger one, or a huge
// one, is unreadable for both readers, after reading no more than the limit.
TEST(ReadServerConfig, AFileLargerThanAMegabyteIsUnreadable) {
  const test::TempDir dir;
  const std::string settings = "[LOGIN_SERVER]\nIP_0 = a\nPort_0 = 1\n[Server]\nBaseURL = http://u\n";
  // The '#' and the final line feed take the 2 bytes subtracted here, so the file is exactly
  // 1048576 bytes, the largest size still accepted.
  const std::string path =
      dir.write("launcher.ini", settings + "#" + std::string((1 << 20) - settings.size() - 2, 'x') + "\n");
  EXPECT_EQ(readServerConfig(path)->ip, "a");
  const std::string unreadable = "launcher.ini okunamadı: read " + path + ": larger than 1048576 bytes";
  // One 'x' more makes 1048577 bytes, the smallest size refused. The file is written under the
  // same name, so `path` still points to it.
  dir.write("launcher.ini", settings + "#" + std::string((1 << 20) - settings.size() - 1, 'x') + "\n");
  EXPECT_EQ(test::errorOf(readServerConfig(path)), unreadable);
  // The shift is done in uintmax_t because 3 << 30 is 3221225472, too large for a 32-bit int.
  std::filesystem::resize_file(path, std::uintmax_t{3} << 30);  // sparse: three gigabytes of nothing
  EXPECT_EQ(test::errorOf(readServerConfig(path)), unreadable);
  EXPECT_EQ(test::errorOf(getServerFileListURL(path)), unreadable);
}

TEST(ReadServerConfig, ReadsFileAnewEveryCall) {
  const test::TempDir dir;
  const std::string path = dir.write("launcher.ini", "[LOGIN_SERVER]\nIP_0 = a\nPort_0 = 1\n");
  EXPECT_EQ(readServerConfig(path)->ip, "a");
  // Replaces the file behind the same path; a result remembered from the first call would still
  // give "a".
  dir.write("launcher.ini", "[LOGIN_SERVER]\nIP_0 = b\nPort_0 = 2\n");
  EXPECT_EQ(readServerConfig(path)->ip, "b");
}

TEST(GetServerFileListURL, BuildsManifestAddress) {
  const struct {
    const char* name;
    std::string file;
    std::string expected;  // the URL, or the error message
    bool ok;
  } cases[] = {
      {"Plain", "[Server]\nBaseURL = https://u.example/game\n", "https://u.example/game/filelist.json", true},
      {"TrailingSlashDoubles", "[Server]\nBaseURL = http://u/g/\n", "http://u/g//filelist.json", true},
      {"HashStartsComment", "[Server]\nBaseURL = http://u/a#b\n", "http://u/a/filelist.json", true},
      {"SemicolonStartsComment", "[Server]\nBaseURL = http://u/a;b\n", "http://u/a/filelist.json", true},
      {"BackticksKeepHash", "[Server]\nBaseURL = `http://u/a#b`\n", "http://u/a#b/filelist.json", true},
      {"NotValidated", "[Server]\nBaseURL = anything\n", "anything/filelist.json", true},
      {"SectionMissing", "[LOGIN_SERVER]\nIP_0 = h\nPort_0 = 1\n", "launcher.ini içinde [Server] BaseURL bulunamadı",
       false},
      {"EmptyBaseURL", "[Server]\nBaseURL = \"\"\n", "launcher.ini içinde [Server] BaseURL bulunamadı", false},
      {"LowerCaseKey", "[Server]\nbaseurl = http://u\n", "launcher.ini içinde [Server] BaseURL bulunamadı", false},
      {"StrayLine", "[Server]\nBaseURL = http://u\nstray\n", std::string("launcher.ini okunamadı: ") + strayLine,
       false},
  };
  for (const auto& c : cases) {
    const test::TempDir dir;
    const auto url = getServerFileListURL(dir.write("launcher.ini", c.file));
    // `expected` holds either a URL or a message, so `ok` decides which side of the result is
    // compared.
    if (c.ok) {
      ASSERT_TRUE(url.has_value()) << c.name << ": " << url.error().message;
      EXPECT_EQ(*url, c.expected) << c.name;
    } else {
      ASSERT_FALSE(url.has_value()) << c.name << ": " << *url;
      EXPECT_EQ(url.error().message, c.expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace zentaria
