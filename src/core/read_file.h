#pragma once

#include <string>

#include "core/error.h"

namespace zentaria {

// The whole content of the file at `path` (UTF-8; relative to the working directory), as bytes.
// Fails with "open PATH: reason" or "read PATH: reason", the reason as the system words it.
[[nodiscard]] Result<std::string> readWholeFile(const std::string& path);

}  // namespace zentaria
