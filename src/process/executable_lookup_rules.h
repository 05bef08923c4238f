#pragma once

// What differs between systems in finding a program (see findExecutable), defined in
// executable_lookup_posix.cpp and executable_lookup_win32.cpp. Internal to the lookup.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zentaria::lookup {

// Separates the directories of PATH: ':' on POSIX systems, ';' on Windows.
extern const char pathListSeparator;

// A PATH entry as a directory: Windows allows it in double quotes.
std::string_view unquotedEntry(std::string_view entry);

// The file names `name` may have on disk: itself, and on Windows itself with each extension of
// `pathExt` (".COM;.EXE;.BAT;.CMD" when it is empty), itself first only when it already ends in
// one of them.
std::vector<std::string> candidateNames(std::string_view name, std::string_view pathExt);

// Whether `candidate` is a file this system would start: a regular file, and on POSIX systems one
// the process may execute.
bool isProgram(const std::filesystem::path& candidate);

// `list` cut at every `separator`, empty parts kept.
std::vector<std::string_view> split(std::string_view list, char separator);

}  // namespace zentaria::lookup
