#include "core/ascii.h"

#include <gtest/gtest.h>

namespace zentaria {
namespace {

TEST(Ascii, FoldsAsciiLettersOnly) {
  EXPECT_EQ(lowerAscii("Zentar.EXE @[`{ İÇ"), "zentar.exe @[`{ İÇ");
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {{"Location", "location", true}, {"CON", "con", true}, {"ZentarPlus.exe", "ZENTARPLUS.EXE", true},
               {"İ", "i", false},          {"ı", "I", false},    {"a", "ab", false},
               {"@", "`", false},          {"[", "{", false}};
  for (const auto& c : cases) EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

}  // namespace
}  // namespace zentaria
