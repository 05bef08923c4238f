#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace zentaria {

// A file opened for writing from its start. Creating it truncates an existing file to zero length
// and keeps that file's permission bits, so an updated executable stays executable. Writes go
// straight to the system, unbuffered. Owns the file; closes it when destroyed. Used from one
// thread at a time.
class FileWriter {
 public:
  // Creates or truncates the file at `path` (see nativePath). Fails with "open PATH: reason"
  // ("Is a directory" for a folder), and with "open PATH: not a regular file" for a pipe, a
  // socket or a device, without blocking and without opening it.
  [[nodiscard]] static Result<FileWriter> create(const std::string& path);

  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&& other) noexcept;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  // Writes every byte of `bytes`. Fails with "write PATH: reason".
  [[nodiscard]] Status write(std::string_view bytes);

  // Closes the file, reporting a failure the system gives only then ("close PATH: reason").
  [[nodiscard]] Status close();

 private:
  FileWriter(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}

  int descriptor_ = -1;
  std::string path_;
};

}  // namespace zentaria
