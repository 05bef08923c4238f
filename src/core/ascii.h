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

}  // namespace zentaria
