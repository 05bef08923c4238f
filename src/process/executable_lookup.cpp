#include "process/executable_lookup.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/ascii.h"
#include "core/native_path.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace zentaria {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr char listSeparator = ';';
#else
constexpr char listSeparator = ':';
#endif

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

// The file names `name` may have on disk: itself, and on Windows itself with each extension.
std::vector<std::string> candidateNames(std::string_view name, [[maybe_unused]] std::string_view pathExt) {
  std::vector<std::string> names;
#ifdef _WIN32
  if (pathExt.empty()) pathExt = ".COM;.EXE;.BAT;.CMD";
  const std::string lowerName = lowerAscii(name);
  bool hasListedExtension = false;
  std::vector<std::string> withExtensions;
  for (std::string_view extension : split(pathExt, ';')) {
    if (extension.empty()) continue;
    if (lowerName.ends_with(lowerAscii(extension))) hasListedExtension = true;
    withExtensions.push_back(std::string(name) + std::string(extension));
  }
  if (hasListedExtension) names.emplace_back(name);
  names.insert(names.end(), withExtensions.begin(), withExtensions.end());
#else
  names.emplace_back(name);
#endif
  return names;
}

bool isProgram(const fs::path& candidate) {
  std::error_code error;
  if (!fs::is_regular_file(candidate, error)) return false;
#ifdef _WIN32
  return true;
#else
  return ::access(candidate.c_str(), X_OK) == 0;
#endif
}

std::string utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The variable's value in UTF-8; empty when it is not set. On Windows it is read in UTF-16, as the
// narrow environment holds the ANSI code page's approximation of folders with other letters.
std::string environmentVariable(const char* name) {
#ifdef _WIN32
  const std::wstring wideName(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wideName.c_str());
  return value != nullptr ? utf8(fs::path(value)) : std::string();
#else
  const char* value = std::getenv(name);
  return value != nullptr ? value : std::string();
#endif
}

}  // namespace

Result<std::string> findExecutable(std::string_view name, std::string_view pathList, std::string_view pathExt) {
  const std::vector<std::string> names = candidateNames(name, pathExt);
  for (std::string_view entry : split(pathList, listSeparator)) {
#ifdef _WIN32
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
#endif
    if (entry.empty()) continue;
    const fs::path directory = nativePath(entry);
    if (!directory.is_absolute()) continue;
    for (const std::string& candidate : names) {
      const fs::path program = directory / nativePath(candidate);
      if (isProgram(program)) return utf8(program);
    }
  }

  std::string message = "exec: " + std::string(name) + ": not found in PATH";
  std::error_code error;
  const fs::path workingDirectory = fs::current_path(error);
  for (const std::string& candidate : names) {
    if (!error && isProgram(workingDirectory / nativePath(candidate))) {
      message += " (the program of that name in the working directory is never run)";
      break;
    }
  }
  return fail(message);
}

Result<std::string> findExecutable(std::string_view name) {
  return findExecutable(name, environmentVariable("PATH"), environmentVariable("PATHEXT"));
}

Result<std::string> programPath(const std::string& program) {
  if (program.find_first_of("/\\") != std::string::npos) return program;
  return findExecutable(program);
}

}  // namespace zentaria
