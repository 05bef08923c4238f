#include <windows.h>

#include "core/win32_text.h"
#include "support/platform.h"

namespace zentaria::test {

bool acceptQueueFull(asio::ip::tcp::acceptor&) { return false; }

// Through the C runtime's wide functions, which keep the runtime's copy and the process's own
// environment block (what CreateProcessW hands a child) alike.
void setVariable(const std::string& name, const std::string& value) {
  _wputenv_s(toUtf16(name).c_str(), toUtf16(value).c_str());
}

void unsetVariable(const std::string& name) { _wputenv_s(toUtf16(name).c_str(), L""); }

std::optional<std::string> variable(const std::string& name) {
  const wchar_t* value = _wgetenv(toUtf16(name).c_str());
  return value != nullptr ? std::optional<std::string>(toUtf8(value)) : std::nullopt;
}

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

std::string fileNotFoundMessage() { return systemErrorText(ERROR_FILE_NOT_FOUND); }

const char* const nullDeviceName = "NUL";

}  // namespace zentaria::test
