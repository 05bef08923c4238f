#pragma once

#include <string>

namespace zentaria {

// The SHA-256 digest of the file at `path` (see nativePath) as 64 lower-case hex digits, or the
// empty string when the file cannot be opened or read, or is not a regular file (a folder, a
// pipe, a socket or a device, which is never read and never blocks). Streams the file through a fixed 32 KiB
// buffer. Safe to call from any thread.
std::string computeFileHash(const std::string& path);

}  // namespace zentaria
