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
  };
  for (const auto& c : cases) EXPECT_EQ(displayText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace zentaria
