#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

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

// A regular file opened for reading or writing straight through the system, unbuffered. Owns the
// file; closes it when destroyed. Used from one thread at a time.
//
// Nothing but a regular file is ever opened: a folder, a pipe, a socket or a device is refused
// without blocking and without acting on it, as a pipe may never end (or, opened for writing,
// wait for a reader) and opening a device may act on it.
class OpenFile {
 public:
  // Opens the file at `path` (see nativePath) for reading. Fails with "open PATH: reason", and
  // with "open PATH: not a regular file" for anything else.
  [[nodiscard]] static Result<OpenFile> openForReading(const std::string& path);

  // Creates the file at `path`, or truncates an existing one to zero length keeping its permission
  // bits (an updated executable stays executable) and, on Windows, its attributes (a hidden or
  // system file is written like any other; a read-only one is refused). Fails with "open PATH:
  // reason" ("Is a directory" for a folder; on Windows the system's own text, such as its sharing
  // violation for a file another program holds open), and with "open PATH: not a regular file"
  // for anything else.
  [[nodiscard]] static Result<OpenFile> create(const std::string& path);

  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&&) = delete;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  // Reads up to `buffer.size()` bytes into `buffer`: the number read, 0 at the end of the file.
  // Fails with "read PATH: reason".
  [[nodiscard]] Result<std::size_t> read(std::span<char> buffer);

  // Writes every byte of `bytes`. Fails with "write PATH: reason".
  [[nodiscard]] Status write(std::string_view bytes);

  // Which file this is. Fails with "stat PATH: reason".
  [[nodiscard]] Result<FileIdentity> identity() const;

  // The file's size when it was opened for reading, where the system said it then: a reader that
  // has read that much and is given fewer bytes than it asked for is at the end, and need not ask
  // once more to be told so.
  std::optional<std::uint64_t> sizeWhenOpened() const { return sizeWhenOpened_; }

  // Closes the file, reporting a failure the system gives only then ("close PATH: reason").
  // Later calls succeed and do nothing.
  [[nodiscard]] Status close();

 private:
  friend class FileReplacement;  // opens the staged file its own way
  OpenFile(int descriptor, std::string path, std::optional<FileIdentity> identity = std::nullopt,
           std::optional<std::uint64_t> size = std::nullopt)
      : descriptor_(descriptor), path_(std::move(path)), identity_(identity), sizeWhenOpened_(size) {}

  int descriptor_ = -1;  // -1 once closed
  std::string path_;
  std::optional<FileIdentity> identity_;  // known from the open, where the system said it then
  std::optional<std::uint64_t> sizeWhenOpened_;
};

}  // namespace zentaria
