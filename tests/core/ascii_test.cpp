/*
 * Checks table by table that case folding touches the letters A to Z alone and that trimming
 * removes just the characters it is handed.
 */
#include "core/ascii.h"

#include <gtest/gtest.h>

namespace zentaria {
namespace {

TEST(Ascii, FoldsAsciiLettersOnly) {
  // @ and ` (0x40 and 0x60), like [ and { (0x5B and 0x7B), differ by 0x20 just as A and a do, so
  // folding by that bit without a range check would change them.
  EXPECT_EQ(lowerAscii("Zentar.EXE @[`{ İÇ"), "zentar.exe @[`{ İÇ");
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {{"Location", "location", true},
               {"CON", "con", true},
               {"ZentarPlus.exe", "ZENTARPLUS.EXE", true},
               {"İ", "i", false},
               {"ı", "I", false},
               {"a", "ab", false},
               {"@", "`", false},
               {"[", "{", false}};
  for (const auto& c : cases) EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(Ascii, TrimsOnlyTheGivenBlanksAtEitherEnd) {
  // A text made of blanks alone trims to empty from either side, while CR and LF stay when the set
  // holds just space and tab.
  const struct {
    const char* text;
    std::string_view blanks;
    const char* left;
    const char* right;
    const char* both;
  } cases[] = {
      {" \t a b \t ", spaceAndTab, "a b \t ", " \t a b", "a b"},
      {"", spaceAndTab, "", "", ""},
      {" \t ", spaceAndTab, "", "", ""},
      {"\r\nvalue\r\n", spaceAndTab, "\r\nvalue\r\n", "\r\nvalue\r\n", "\r\nvalue\r\n"},
      {"\v value\f\r", " \t\r\v\f", "value\f\r", "\v value", "value"},
      {"\xC2\xA0x\xC2\xA0", spaceAndTab, "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0",
       "\xC2\xA0x\xC2\xA0"},  // no-break space is not ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trimLeft(c.text, c.blanks), c.left) << c.text;
    EXPECT_EQ(trimRight(c.text, c.blanks), c.right) << c.text;
    EXPECT_EQ(trim(c.text, c.blanks), c.both) << c.text;
  }
}

}  // namespace
}  // namespace zentaria
