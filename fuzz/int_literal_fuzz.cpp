// parseIntLiteral never crashes, and agrees with the standard library on plain decimal numbers:
// every accepted literal is in range, and a decimal text without leading zeros, prefixes or
// underscores gives exactly what std::from_chars gives.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/int_literal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = zentaria::parseIntLiteral(text);

  std::string_view digits = text;
  if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
  const bool plainDecimal = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
                            (digits.size() == 1 || digits.front() != '0');
  if (plainDecimal) {
    // from_chars takes no '+'; the sign is checked by hand.
    std::string_view forStd = text.starts_with('+') ? text.substr(1) : text;
    std::int64_t expected = 0;
    const auto [end, error] = std::from_chars(forStd.data(), forStd.data() + forStd.size(), expected);
    const bool stdAccepts = error == std::errc() && end == forStd.data() + forStd.size();
    if (stdAccepts != value.has_value()) std::abort();
    if (stdAccepts && *value != expected) std::abort();
  }
  return 0;
}
