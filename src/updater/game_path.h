#pragma once

#include <string_view>

#include "core/error.h"

namespace zentaria {

// Whether a sync may write `path`: it must be relative and stay inside the working directory.
// Both '/' and '\' separate directories. Refused: a drive prefix (a letter and a colon), a
// leading separator, a ".." segment that climbs above the working directory, and a NUL byte
// (which the system would take as the path's end). "data/../file.dat" is accepted. Fails with
// "dosya yolu reddedildi: " and the path.
Status checkGamePath(std::string_view path);

}  // namespace zentaria
