#include "core/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zentaria {
namespace {

TEST(DisplayText, KeepsPrintableTextAndReplacesTheRest) {
  using namespace std::string_literals;
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Kontrol ediliyor: çğıİöşü ÇĞÖŞÜ €𝄞 漢字", "Kontrol ediliyor: çğıİöşü ÇĞÖŞÜ €𝄞 漢字"},
      {"", ""},
      {"two\nlines", "two" + r + "lines"},
      {"a\r\nb\tc\0d\x1b[31m\x7f"s, "a" + r + r + "b" + r + "c" + r + "d" + r + "[31m" + r},
      {"C1 \xC2\x85 \xC2\x9F, then \xC2\xA0 kept", "C1 " + r + " " + r + ", then \xC2\xA0 kept"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", "line" + r + "para" + r},
      // ill-formed: each maximal part becomes one replacement
      {"stray \x80\xBF end", "stray " + r + r + " end"},
      {"cut \xE2\x82", "cut " + r},
      {"cut \xE2\x82 then", "cut " + r + " then"},
      {"overlong \xC0\xAF \xE0\x80\xAF", "overlong " + r + r + " " + r + r + r},
      {"surrogate \xED\xA0\x80", "surrogate " + r + r + r},
      {"too big \xF4\x90\x80\x80 \xF5", "too big " + r + r + r + r + " " + r},
      {"lead then ascii \xF0\x9F\x98x", "lead then ascii " + r + "x"},
      {"last one \xF4\x8F\xBF\xBF", "last one \xF4\x8F\xBF\xBF"},
      // bidirectional controls would draw the words around them backwards
      {"a\u202Eb\u202Ac\u202Bd\u202Ce\u202Df", "a" + r + "b" + r + "c" + r + "d" + r + "e" + r + "f"},
      {"\u2066x\u2067y\u2068z\u2069", r + "x" + r + "y" + r + "z" + r},
      {"\u200Eleft\u200Fright\u061Carabic", r + "left" + r + "right" + r + "arabic"},
      {"kept: \u202F\u2065\u206A\u200D", "kept: \u202F\u2065\u206A\u200D"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayText(c.text), c.shown) << c.text;
}

// Cut for a window: each word within its limit, then the whole, an ellipsis counting as a letter;
// the blanks between words kept; letters counted as code points, not bytes.
TEST(ShownText, CutsLongWordsAndLongTexts) {
  const std::string e = "\u2026";
  const ShownTextLimits limits{4, 12};
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"ab cd", "ab cd"},
      {"abcd efgh", "abcd efgh"},            // words at the limit
      {"abcde fg", "ab" + e + "e fg"},       // a longer word keeps its start and its end
      {"x (abcdefghij)", "x (a" + e + ")"},  // at the end of the text
      {"çğıİöş ü", "çğ" + e + "ş ü"},        // letters, not bytes
      {"ab cd ef ghi", "ab cd ef ghi"},      // 12 letters in all
      {"ab cd ef ghij", "ab cd ef gh" + e},  // 13
      {"a\nb", "a\uFFFDb"},                  // displayText's rules first
  };
  for (const auto& c : cases) EXPECT_EQ(shownText(c.text, limits), c.shown) << c.text;

  // A message of several lines keeps its breaks, each line shown by the same rules.
  EXPECT_EQ(shownLines("abcde\n\x1b[2J\n", limits), "ab" + e + "e\n\uFFFD[2J\n");

  // The default limits bound a megabyte-long word to a line or two.
  const std::string shown = shownText("İndiriliyor: " + std::string(1 << 20, 'A'));
  EXPECT_EQ(shown, "İndiriliyor: " + std::string(191, 'A') + e + std::string(64, 'A'));
}

}  // namespace
}  // namespace zentaria
