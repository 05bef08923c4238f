#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "core/error.h"

namespace zentaria {

// The system's own one-line wordings of its errors, in UTF-8 on every platform. Safe to call from
// any thread.

// The wording of the error number `error` (an errno value): "No such file or directory".
std::string systemMessage(int error);

// Whether the error number `error` is the system refusing for want of rights: EACCES, EPERM
// (what an immutable file gives even the superuser) or EROFS.
bool refusesAccess(int error);

// Whether `error`, from the file system or the system itself, is such a refusal (on Windows also
// the system's ERROR_ACCESS_DENIED and ERROR_WRITE_PROTECT).
bool refusesAccess(const std::error_code& error);

// A failure of `what` ("open data/x.pak") for the error number `error`: "WHAT: its wording",
// marked accessDenied when the error is a refusal (refusesAccess).
inline std::unexpected<Error> systemFailure(std::string_view what, int error) {
  return std::unexpected(Error{std::string(what) + ": " + systemMessage(error), refusesAccess(error)});
}

// A failure of the operation `verb` ("open", "mkdir", "rename") on the file `path` for the
// system's wording `reason`, which names the file once: "VERB PATH: REASON", or "VERB REASON"
// when the wording names the file already (as a system's message may: "PATH: ..." or the path
// quoted).
Error fileError(std::string_view verb, std::string_view path, std::string_view reason, bool accessDenied);

// The wording of `error`, from the file system, the network or any other source. On Windows a
// system error is worded by the system in UTF-16 and converted, as std::error_code::message()
// gives it in the ANSI code page, which cannot hold every language's letters.
std::string errorText(const std::error_code& error);

}  // namespace zentaria
