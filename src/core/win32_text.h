#pragma once

// Windows only: text at the boundary of the Windows API, which speaks UTF-16 where the launcher
// speaks UTF-8.

#include <expected>
#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The system's message for a Windows error code, in UTF-8, without the trailing period and line
// break the system adds ("The system cannot find the file specified"); "error N" when the system
// has none.
std::string systemErrorText(unsigned long code);

// Whether the Windows error code is the system refusing for want of rights: ERROR_ACCESS_DENIED
// (a read-only file, a protected folder) or ERROR_WRITE_PROTECT (a write-protected medium).
bool systemErrorRefusesAccess(unsigned long code);

// The failure of the operation `verb` ("open", "write") on the file `path` for the Windows error
// code `code`: worded as fileError words it (the path said once), and marked accessDenied when
// the code is such a refusal.
std::unexpected<Error> systemFileFailure(std::string_view verb, std::string_view path, unsigned long code);

}  // namespace zentaria
