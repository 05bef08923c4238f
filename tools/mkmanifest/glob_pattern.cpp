#include "glob_pattern.h"

#include <optional>

namespace zentaria {
namespace {

struct BracketMatch {
  bool matched;
  std::size_t next;  // the pattern's index after the closing ']'
};

// The set that starts at pattern[p], just after its '[', tried against the byte `c`; none when
// the set has no closing ']'.
std::optional<BracketMatch> matchBracket(std::string_view pattern, std::size_t p, unsigned char c) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(pattern[i]); };
  bool negated = false;
  if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
    negated = true;
    ++p;
  }
  bool matched = false;
  for (bool first = true; p < pattern.size() && (first || pattern[p] != ']'); first = false) {
    if (pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
    const unsigned char low = byteAt(p++);
    unsigned char high = low;
    if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
      p += pattern[p + 1] == '\\' && p + 2 < pattern.size() ? 2 : 1;
      high = byteAt(p++);
    }
    if (low <= c && c <= high) matched = true;
  }
  if (p >= pattern.size()) return std::nullopt;
  return BracketMatch{matched != negated, p + 1};
}

}  // namespace

bool matchesGlob(std::string_view pattern, std::string_view text) {
  constexpr std::size_t none = std::string_view::npos;
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t afterStar = none;  // where the pattern goes on after the last '*' met
  std::size_t starText = 0;      // where in the text the rest after that '*' was last tried
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        afterStar = ++p;
        starText = t;
        continue;
      }
      if (c == '?') {
        ++p;
        ++t;
        continue;
      }
      if (c == '[') {
        if (const auto set = matchBracket(pattern, p + 1, static_cast<unsigned char>(text[t]))) {
          if (set->matched) {
            p = set->next;
            ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else if (c == '\\' && p + 1 == pattern.size()) {
        return false;  // a pattern that ends inside an escape matches nothing
      } else {
        const bool escaped = c == '\\';
        if (pattern[escaped ? p + 1 : p] == text[t]) {
          p += escaped ? 2 : 1;
          ++t;
          continue;
        }
      }
    }
    // A mismatch: the last '*' takes one more byte, or there is no match.
    if (afterStar == none) return false;
    p = afterStar;
    t = ++starText;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace zentaria
