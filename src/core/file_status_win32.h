#pragma once

#include <windows.h>

#include <optional>

#include "core/file_status.h"

namespace zentaria {

// The one rule of the Windows files for a file's identity and version: from what
// GetFileInformationByHandle says of it.
FileStatus fileStatusOf(const BY_HANDLE_FILE_INFORMATION& information);

// The same of the open file `file`; none when the system does not say (a file system that keeps
// no file numbers).
std::optional<FileStatus> fileStatusOf(HANDLE file);

}  // namespace zentaria
