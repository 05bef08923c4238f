/*
 * Builds a single Windows command line from a program and its arguments, escaping each argument so
 * that parsing gives back the same text.
 */
#include "process/windows_command_line.h"

namespace zentaria {

std::string quoteWindowsArgument(std::string_view argument) {
  // An empty argument must go on to be quoted, or it would vanish between the blanks.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(argument);

  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& arguments) {
  const bool quote = program.find_first_of(" \t") != std::string_view::npos;
  std::string line;
  if (quote) line.push_back('"');
  line.append(program);
  if (quote) line.push_back('"');
  for (const std::string& argument : arguments) line.append(" ").append(quoteWindowsArgument(argument));
  return line;
}

}  // namespace zentaria
