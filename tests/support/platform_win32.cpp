#include <windows.h>

#include <memory>
#include <stdexcept>

#include "core/environment.h"
#include "core/win32_text.h"
#include "core/wine.h"
#include "support/platform.h"

namespace zentaria::test {

bool acceptQueueFull(asio::ip::tcp::acceptor&) { return false; }

const char* const programSuffix = ".exe";

const char pathListSeparator = ';';

void endProcess(long id) {
  if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id))) {
    TerminateProcess(process, 1);
    CloseHandle(process);
  }
}

// Windows' taskkill /F leaves 1, as endProcess does; Wine's leaves 0. Tests that end a game also
// bound the wait, and the fake game runs far longer by itself, so the end is still shown to be
// the forced one.
bool endedByForce(int status) { return status == 1 || status == 0; }

bool forbidOpeningFiles(bool) { return false; }

const bool keepsPermissionBits = false;

const bool siteOpenerOnPath = false;

void chooseWidgetPlatform() {}

Immutable makeImmutableIfNeeded(const std::string&) { return Immutable::NotNeeded; }

void clearImmutable(const std::string&) {}

void putStandInToolsFirst(const std::string& folder) {
  if (!runningUnderWine()) return;
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  setEnvironmentVariable("PATH", folder + ";" + toUtf8(std::wstring_view(system, length)));
}

std::string buildMachinePath(const std::filesystem::path& path) {
  // Wine's own export: the Unix name of a Windows path, allocated on the process heap.
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr)
    throw std::runtime_error("not under Wine: no build machine path for " + toUtf8(path.wstring()));
  const std::unique_ptr<char, void (*)(char*)> name(unixName(std::filesystem::absolute(path).c_str()),
                                                    [](char* p) { HeapFree(GetProcessHeap(), 0, p); });
  if (!name) throw std::runtime_error("Wine has no Unix name for " + toUtf8(path.wstring()));
  return name.get();
}

std::string fileNotFoundMessage() { return systemErrorText(ERROR_FILE_NOT_FOUND); }

std::string folderNotFoundMessage() { return systemErrorText(ERROR_PATH_NOT_FOUND); }

const char* const nullDeviceName = "NUL";

}  // namespace zentaria::test
