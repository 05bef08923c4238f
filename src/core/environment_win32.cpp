#include "core/environment.h"

#include <windows.h>

#include <cstdlib>

#include "core/win32_text.h"

namespace zentaria {

// Read from the process's own environment block, which CreateProcessW hands a child; written
// through the C runtime's wide functions, which keep the runtime's copy and that block alike.
std::optional<std::string> environmentVariable(const std::string& name) {
  const std::wstring wideName = toUtf16(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return toUtf8(value);
    }
    value.resize(length);  // the size needed, with the terminator
  }
}

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  _wputenv_s(toUtf16(name).c_str(), toUtf16(value).c_str());
}

void unsetEnvironmentVariable(const std::string& name) { _wputenv_s(toUtf16(name).c_str(), L""); }

}  // namespace zentaria
