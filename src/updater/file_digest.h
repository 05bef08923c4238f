#pragma once

#include <optional>
#include <string>

#include "core/error.h"
#include "core/open_file.h"

namespace zentaria {

// The SHA-256 digest of the file at `path` (see nativePath) as 64 lower-case hex digits. Fails
// with OpenFile's "open PATH: reason" or "read PATH: reason" when the file cannot be opened or
// read, or is not a regular file (a folder, a pipe, a socket or a device, which is never read and
// never blocks). Streams the file through a fixed 32 KiB buffer. Safe to call from any thread.
[[nodiscard]] Result<std::string> computeFileHash(const std::string& path);

// A file's digest as computeFileHash gives it, which file it was taken of and that file's version
// when its reading began; all are empty when the file cannot be read (the sync then counts it as
// different, whatever the cause).
struct FileDigest {
  std::string digest;
  std::optional<FileIdentity> file;
  FileVersion version;
};

// The same digest and the identity of the file it was read from. Safe to call from any thread.
FileDigest digestFile(const std::string& path);

// The digest of `file`, open for reading and not read yet, whose status when it was opened is
// `status`; empty when it cannot be read.
FileDigest digestOpenFile(OpenFile& file, const FileStatus& status);

}  // namespace zentaria
