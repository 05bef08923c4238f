#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentaria {

// The hexadecimal digit of `value` (0 to 15): '0' to '9', then 'a' to 'f' or 'A' to 'F'.
char hexDigit(unsigned value, bool upperCase = false);

// The value of the hexadecimal digit `c` (either letter case), or 16 for any other character,
// which no base up to 16 takes.
unsigned hexDigitValue(char c);

// `bytes` as lower-case hexadecimal digits, two a byte.
std::string toHex(std::span<const std::uint8_t> bytes);

// The bytes that `text` spells in hexadecimal, two digits a byte, letters in either case; none
// when it has an odd length or a character that is no hex digit.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

// Whether `text` is exactly `bytes` bytes in lower-case hexadecimal (a SHA-256 digest text is 32).
bool isLowerHex(std::string_view text, std::size_t bytes);

}  // namespace zentaria
