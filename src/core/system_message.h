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

// A failure of `what` ("open data/x.pak") for the error number `error`: "WHAT: its wording".
inline std::unexpected<Error> systemFailure(std::string_view what, int error) {
  return fail(std::string(what) + ": " + systemMessage(error));
}

// The wording of `error`, from the file system, the network or any other source. On Windows a
// system error is worded by the system in UTF-16 and converted, as std::error_code::message()
// gives it in the ANSI code page, which cannot hold every language's letters.
std::string errorText(const std::error_code& error);

}  // namespace zentaria
