#pragma once

#include <string>
#include <system_error>

namespace zentaria {

// The system's own one-line wordings of its errors, in UTF-8 on every platform. Safe to call from
// any thread.

// The wording of the error number `error` (an errno value): "No such file or directory".
std::string systemMessage(int error);

// The wording of `error`, from the file system, the network or any other source. On Windows a
// system error is worded by the system in UTF-16 and converted, as std::error_code::message()
// gives it in the ANSI code page, which cannot hold every language's letters.
std::string errorText(const std::error_code& error);

}  // namespace zentaria
