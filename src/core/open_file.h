#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/file_status.h"

namespace zentaria {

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

  // Reads up to `buffer.size()` bytes at `offset` without moving the file's position: the number
  // read, fewer only at the end of the file. Writes every byte of `bytes` at `offset` the same way.
  // Unlike the other calls, these two may be made from several threads at once (on places that do
  // not overlap, for writes), the file's position being none of theirs. Fail with "read PATH:
  // reason" and "write PATH: reason".
  [[nodiscard]] Result<std::size_t> readAt(std::uint64_t offset, std::span<char> buffer) const;
  [[nodiscard]] Status writeAt(std::uint64_t offset, std::string_view bytes) const;

  // Makes the file, open for writing, `size` bytes long (zeros past what it held), its room taken
  // from the file system now where the system can: a disk that cannot hold it fails here, with
  // "write PATH: reason", rather than midway through the writes.
  [[nodiscard]] Status reserve(std::uint64_t size);

  // Which file this is. Fails with "stat PATH: reason".
  [[nodiscard]] Result<FileIdentity> identity() const;

  // Which file this is and its version (see FileVersion) when it was opened, where the system
  // said it then: for a file opened for reading, what a digest of the bytes read from now on is
  // a digest of.
  const std::optional<FileStatus>& statusWhenOpened() const { return status_; }

  // The file's size when it was opened for reading, where the system said it then: a reader that
  // has read that much and is given fewer bytes than it asked for is at the end, and need not ask
  // once more to be told so.
  std::optional<std::uint64_t> sizeWhenOpened() const {
    return status_ ? std::optional(status_->version.size) : std::nullopt;
  }

  // Closes the file, reporting a failure the system gives only then ("close PATH: reason").
  // Later calls succeed and do nothing.
  [[nodiscard]] Status close();

 private:
  friend class FileReplacement;  // opens the staged file its own way
  OpenFile(int descriptor, std::string path, std::optional<FileStatus> status = std::nullopt)
      : descriptor_(descriptor), path_(std::move(path)), status_(status) {}

  int descriptor_ = -1;  // -1 once closed
  std::string path_;
  std::optional<FileStatus> status_;  // known from the open, where the system said it then
};

}  // namespace zentaria
