#include "settings/int_literal.h"

#include <limits>
#include <string>

#include "core/ascii.h"
#include "core/hex.h"

namespace zentaria {
namespace {}  // namespace

Result<std::int64_t> parseIntLiteral(std::string_view text) {
  const auto invalid = [text] { return fail("invalid integer literal \"" + std::string(text) + "\""); };

  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }

  unsigned base = 10;
  // Whether an underscore may come next: right after a prefix or a digit.
  bool underscoreAllowed = false;
  if (s.size() >= 2 && s[0] == '0' && (lowerAscii(s[1]) == 'x' || lowerAscii(s[1]) == 'b' || lowerAscii(s[1]) == 'o')) {
    base = lowerAscii(s[1]) == 'x' ? 16 : lowerAscii(s[1]) == 'b' ? 2 : 8;
    s.remove_prefix(2);
    underscoreAllowed = true;
  } else if (s.size() >= 2 && s[0] == '0') {
    base = 8;  // the leading 0 is both the prefix and a digit of value 0
  }

  // Magnitudes up to 2^63 fit: the negative end of the range needs the last one.
  constexpr std::uint64_t maxMagnitude = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  bool sawDigit = false;
  bool lastWasUnderscore = false;
  for (const char c : s) {
    if (c == '_') {
      if (!underscoreAllowed) return invalid();
      underscoreAllowed = false;
      lastWasUnderscore = true;
      continue;
    }
    const unsigned digit = hexDigitValue(c);
    if (digit >= base) return invalid();
    if (magnitude > (maxMagnitude - digit) / base) {
      return fail("integer literal \"" + std::string(text) + "\" is out of the signed 64-bit range");
    }
    magnitude = magnitude * base + digit;
    sawDigit = true;
    underscoreAllowed = true;
    lastWasUnderscore = false;
  }
  if (!sawDigit || lastWasUnderscore) return invalid();

  if (negative) {
    return magnitude == maxMagnitude ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude == maxMagnitude) {
    return fail("integer literal \"" + std::string(text) + "\" is out of the signed 64-bit range");
  }
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace zentaria
