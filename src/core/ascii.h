#pragma once

#include <string>
#include <string_view>

namespace zentaria {

// Letter case of ASCII letters only, for names that protocols and file systems compare without
// regard to case (header names, image names, Windows device names): every other byte, UTF-8
// included, is left as it is. Safe to call from any thread.
char lowerAscii(char c);
std::string lowerAscii(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The spaces and tabs that separate the parts of a header, a list or a setting.
inline constexpr std::string_view spaceAndTab = " \t";

// `text` without the characters of `blanks` at its start, at its end, or at both. The view
// points into `text`. Safe to call from any thread.
std::string_view trimLeft(std::string_view text, std::string_view blanks = spaceAndTab);
std::string_view trimRight(std::string_view text, std::string_view blanks = spaceAndTab);
std::string_view trim(std::string_view text, std::string_view blanks = spaceAndTab);

}  // namespace zentaria
