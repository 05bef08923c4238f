#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace zentaria {

// Converts an integer literal to a signed 64-bit value: an optional '+' or '-', then a base prefix
// in either letter case (0x hexadecimal, 0b binary, 0o octal, a bare leading 0 octal, none
// decimal) and the digits. A single underscore may stand between two digits or between the prefix
// and the first digit. So "010" is 8, "0X50" is 80 and "7_000" is 7000, while "080", "7__000",
// "_7000", "7000_" and "0x" fail. Values outside the signed 64-bit range fail; nothing else is
// range-checked. No blanks are allowed anywhere.
[[nodiscard]] Result<std::int64_t> parseIntLiteral(std::string_view text);

}  // namespace zentaria
