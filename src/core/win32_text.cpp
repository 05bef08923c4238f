#include "core/win32_text.h"

#include <windows.h>

#include "core/system_message.h"

namespace zentaria {

std::wstring toUtf16(std::string_view utf8) {
  // The system call treats a zero length as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

std::string toUtf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), size, nullptr, nullptr);
  return text;
}

// The system allocates the message buffer, which LocalFree releases once the text is copied.
// Inserts such as %1 stay as they are, since no arguments are supplied. Trailing characters are
// then stripped one by one: "found.\r\n" becomes "found".
std::string systemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  return toUtf8(text);
}

bool systemErrorRefusesAccess(unsigned long code) { return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT; }

std::unexpected<Error> systemFileFailure(std::string_view verb, std::string_view path, unsigned long code) {
  return std::unexpected(fileError(verb, path, systemErrorText(code), systemErrorRefusesAccess(code)));
}

}  // namespace zentaria
