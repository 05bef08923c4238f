#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentaria {

// `argument` written so that the Windows command-line parser (CommandLineToArgvW, and the C
// runtime's) reads it back unchanged: as it is when it holds no blank or quote and is not empty,
// otherwise in double quotes with the backslashes before a quote (or the closing quote) doubled
// and each quote escaped. Works on UTF-8 text; every character it treats specially is ASCII.
std::string quoteWindowsArgument(std::string_view argument);

// The whole command line: `program` (quoted when it holds a blank; the parser reads the program
// name without escapes) and the quoted arguments, separated by single blanks.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace zentaria
