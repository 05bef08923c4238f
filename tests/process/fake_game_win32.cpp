// windows.h first: the other system headers need its definitions.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/win32_text.h"
#include "fake_game_platform.h"

namespace zentaria::test {
// From the wide command line: the narrow argv holds the ANSI code page's approximation.
std::vector<std::string> programArguments(int, char**) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) result.push_back(toUtf8(arguments[i]));
  LocalFree(arguments);
  return result;
}

std::string describeStream(int fd) {
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE handle = GetStdHandle(which[fd]);
  DWORD mode = 0;
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR: return GetConsoleMode(handle, &mode) ? "console" : "NUL";
    case FILE_TYPE_PIPE: return "pipe";
    case FILE_TYPE_DISK: return "file";
    default: return "none";
  }
}

std::string ownPath() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return toUtf8(std::wstring_view(path, length));
}

std::vector<std::string> inheritedHandles(const std::vector<std::string>& candidates) {
  std::vector<std::string> open;
  for (const std::string& candidate : candidates) {
    // The value alone proves nothing (a handle of the process's own may have it): a handle that
    // is inherited leads to the same file.
    const auto handle =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(candidate.c_str(), nullptr, 10)));
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetFileType(handle) == FILE_TYPE_DISK
                             ? GetFinalPathNameByHandleW(handle, path, static_cast<DWORD>(std::size(path)), 0)
                             : 0;
    if (length > 0 && length < std::size(path))
      open.push_back(candidate + " -> " + toUtf8(std::wstring_view(path, length)));
  }
  return open;
}

void useBinaryOutput() { _setmode(_fileno(stdout), _O_BINARY); }

std::string consoleWindowLine() {
  DWORD processes[8];
  const DWORD sharing = GetConsoleProcessList(processes, 8);
  const char* console = sharing == 0 ? "none" : sharing == 1 ? "its own" : "shared";
  return std::string("console: ") + console + ", window: " + (GetConsoleWindow() == nullptr ? "none" : "shown");
}

}  // namespace zentaria::test
