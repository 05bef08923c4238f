#pragma once

#include <sys/stat.h>

#include "core/file_status.h"

namespace zentaria {

// The one rule of the POSIX files for a file's identity and version: from what stat says of it.
FileStatus fileStatusOf(const struct stat& status);

}  // namespace zentaria
