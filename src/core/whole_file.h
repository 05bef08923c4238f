#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

// A file read or written whole. Paths are UTF-8 (see nativePath), relative to the working
// directory. Safe to call from any thread, for different files.

// The whole content of the file at `path`, as bytes. Fails with "open PATH: reason" or "read PATH:
// reason", the reason as the system words it, or with "read PATH: larger than MAX bytes" past
// `maxBytes`, having read no more than that: a file the user or a server may have made huge costs
// at most that much memory, and never ends the program.
[[nodiscard]] Result<std::string> readWholeFile(const std::string& path, std::size_t maxBytes);

// Replaces the file at `path` with `bytes` through a temporary file beside it (PATH.partial), so
// that a reader sees the old content or the new, never a part. Fails with the temporary file's
// "open PATH.partial: reason", "write ..." or "close ...", or with "rename PATH.partial: reason";
// a failure leaves the old file as it was and removes the temporary one.
[[nodiscard]] Status writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace zentaria
