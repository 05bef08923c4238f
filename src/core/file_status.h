#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentaria {

// What tells files apart whatever path leads to them: two open files are the same file exactly
// when their identities are equal (the volume and the file's number on it), however either path
// was spelled and whatever links led to it.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t number = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A hash of a file's identity, for tables of files: two files share one rarely (a number on
// another volume), and a table that keys on it alone must take that into account.
struct FileIdentityHash {
  std::uint64_t operator()(const FileIdentity& file) const { return file.number * 0x9E3779B97F4A7C15ULL ^ file.volume; }
};

// Which state of its bytes a file is in, as far as the system tells without reading them: its
// size and the time its bytes last changed and, on POSIX systems, the time its status last
// changed, which the system sets on every write and which no program can set back (on Windows
// that one is 0, and a program that rewrites a file and sets its time back goes unnoticed). A
// file whose version differs from one seen before may hold other bytes; one whose version is the
// same holds the same bytes, unless it was rewritten within one tick of the file system's clock
// and kept its size. Times are in the system's own units.
struct FileVersion {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileVersion&) const = default;
};

// Which file and which version of it, as the system said at one moment.
struct FileStatus {
  FileIdentity identity;
  FileVersion version;
};

// The status of the regular file `path` (see nativePath) leads to now, through any links; none
// when nothing is there, it is no regular file or the system does not say. Safe from any thread.
std::optional<FileStatus> fileStatusAt(const std::string& path);

}  // namespace zentaria
