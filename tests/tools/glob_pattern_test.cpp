#include "glob_pattern.h"

#include <gtest/gtest.h>

namespace zentaria {
namespace {

// The expectations are POSIX fnmatch's, without flags, in the C locale.
TEST(GlobPattern, MatchesAsFnmatchDoes) {
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.bak", "notes.bak", true},
      {"*.bak", "data/old/x.bak", true},  // '*' crosses '/'
      {"*.bak", "x.bak.txt", false},
      {"data/*", "data/a/b", true},
      {"data/**/x", "data/x", false},
      {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxc", false},
      {"", "", true},
      {"*", "", true},
      {"?", "a", true},
      {"?", "ab", false},
      {"?", "", false},
      {"a?c", "abc", true},
      {"??", "\xC3\xA7", true},  // byte by byte: ç is two
      {"\xC3\xA7", "\xC3\xA7", true},
      {"Zentar.exe", "zentar.exe", false},
      {"[abc]", "b", true},
      {"[!abc]", "b", false},
      {"[!abc]", "d", true},
      {"[^abc]", "d", true},
      {"[a-z]", "m", true},
      {"[a-z]", "M", false},
      {"[z-a]", "m", false},
      {"[a-]", "-", true},
      {"*[0-9].dat", "v12.dat", true},
      {"*[0-9].dat", "vx.dat", false},
      {"[]]", "]", true},
      {"[]a]", "a", true},
      {"[!]]", "]", false},
      {"[a\\]]", "]", true},
      {"[\\]]", "]", true},
      {"[", "[", true},  // no closing ']': a literal '['
      {"a[b", "a[b", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"a\\", "a\\", false},  // ends inside an escape
  };
  for (const auto& c : cases) EXPECT_EQ(matchesGlob(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
}

}  // namespace
}  // namespace zentaria
