/*
 * Turns a program name into the path to start. programPath passes a name with a separator through
 * unchanged and sends a bare one to findExecutable, which tries each candidate file name in one
 * directory before going on to the next. The platform's rules supply the separator, the candidates
 * and the file test.
 */
#include "process/executable_lookup.h"

#include <filesystem>
#include <vector>

#include "core/environment.h"
#include "core/native_path.h"
#include "process/executable_lookup_rules.h"

namespace zentaria {

namespace lookup {

// The bound is `<=` so that a trailing separator still yields its empty part: "a;" gives "a" and
// "", and an empty list gives one empty part.
std::vector<std::string_view> split(std::string_view list, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(separator, start);
    if (end == std::string_view::npos) end = list.size();
    parts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace lookup

Result<std::string> findExecutable(std::string_view name, std::string_view pathList, std::string_view pathExt) {
  namespace fs = std::filesystem;
  const std::vector<std::string> names = lookup::candidateNames(name, pathExt);
  for (std::string_view entry : lookup::split(pathList, lookup::pathListSeparator)) {
    entry = lookup::unquotedEntry(entry);
    if (entry.empty()) continue;
    const fs::path directory = nativePath(entry);
    if (!directory.is_absolute()) continue;
    for (const std::string& candidate : names) {
      const fs::path program = directory / nativePath(candidate);
      if (lookup::isProgram(program)) return utf8Path(program);
    }
  }

  std::string message = "exec: " + std::string(name) + ": not found in PATH";
  std::error_code error;
  const fs::path workingDirectory = fs::current_path(error);
  // Nothing found here is returned; it only extends the message. If the working directory cannot
  // be determined, the note is left out.
  for (const std::string& candidate : names) {
    if (!error && lookup::isProgram(workingDirectory / nativePath(candidate))) {
      message += " (the program of that name in the working directory is never run)";
      break;
    }
  }
  return fail(message);
}

Result<std::string> findExecutable(std::string_view name) {
  return findExecutable(name, environmentVariable("PATH").value_or(""), environmentVariable("PATHEXT").value_or(""));
}

Result<std::string> programPath(const std::string& program) {
  if (program.find_first_of("/\\") != std::string::npos) return program;
  return findExecutable(program);
}

}  // namespace zentaria
