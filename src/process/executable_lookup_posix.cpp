/*
 * The POSIX lookup rules: PATH entries and program names are taken literally, with no quotes or
 * extensions to handle.
 */
#include <unistd.h>

#include "process/executable_lookup_rules.h"

namespace zentaria::lookup {

const char pathListSeparator = ':';

std::string_view unquotedEntry(std::string_view entry) { return entry; }

std::vector<std::string> candidateNames(std::string_view name, std::string_view) { return {std::string(name)}; }

bool isProgram(const std::filesystem::path& candidate) {
  // With an error code, a missing candidate yields false instead of an exception.
  std::error_code error;
  return std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0;
}

}  // namespace zentaria::lookup
