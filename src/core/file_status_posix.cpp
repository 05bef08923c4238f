/*
 * Turns one stat call on a path into the identity and version that tell files and their states
 * apart.
 */
#include "core/file_status_posix.h"

#include "core/native_path.h"

namespace zentaria {

FileStatus fileStatusOf(const struct stat& status) {
  // Seconds and nanoseconds join in one count: 2 s and 5 ns give 2'000'000'005.
  const auto nanoseconds = [](const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
          {static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)}};
}

std::optional<FileStatus> fileStatusAt(const std::string& path) {
  struct stat status{};
  // The mode is tested only once stat has succeeded and filled it.
  if (::stat(nativePath(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return fileStatusOf(status);
}

}  // namespace zentaria
