#include <windows.h>

#include "support/platform.h"

namespace zentaria::test {
namespace {

std::wstring wide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

std::string narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

// Through the C runtime's wide functions, which keep the runtime's copy and the process's own
// environment block (what CreateProcessW hands a child) alike.
void setVariable(const std::string& name, const std::string& value) {
  _wputenv_s(wide(name).c_str(), wide(value).c_str());
}

void unsetVariable(const std::string& name) { _wputenv_s(wide(name).c_str(), L""); }

ScopedVariable::ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
  if (const wchar_t* previous = _wgetenv(wide(name_).c_str())) previous_ = narrow(previous);
  setVariable(name_, value);
}

ScopedVariable::~ScopedVariable() {
  if (previous_) {
    setVariable(name_, *previous_);
  } else {
    unsetVariable(name_);
  }
}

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

std::string fileNotFoundMessage() {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
  return narrow(text);
}

const char* const nullDeviceName = "NUL";

}  // namespace zentaria::test
