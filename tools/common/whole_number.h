#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace zentaria {

// Reads all of `text` as a whole decimal number into `value`, for the tools' numeric options:
// false for anything else (a sign where `value` takes none, blanks, other characters, nothing)
// and for a number outside `value`'s type, where `value` is left unspecified.
template <typename Whole>
bool parseWholeNumber(std::string_view text, Whole& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace zentaria
