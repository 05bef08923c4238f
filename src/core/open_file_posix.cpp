/*
 * Carries out OpenFile's work on POSIX descriptors. Both ways of opening pass through openRegular,
 * whose fstat result becomes the stored status, so identity() can then answer without another
 * system call. Sequential calls share the descriptor's position, while the positional ones carry
 * their own offset and leave it alone. Interrupted opens, reads and writes are repeated; an
 * interrupted close is not.
 */
#include "core/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file_status_posix.h"
#include "core/native_path.h"
#include "core/system_message.h"

namespace zentaria {
namespace {

// Opens non-blocking, so that a named pipe without a peer cannot hold the open (for writing it
// then fails at once), and keeps the descriptor only when it leads to a regular file.
Result<int> openRegular(const std::string& path, const std::filesystem::path& native, int flags, struct stat& status) {
  int descriptor = -1;
  do {
    descriptor = ::open(native.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return systemFailure("open " + path, errno);
  // Asks the open descriptor rather than the name, so a path replaced in the meantime cannot slip
  // in another kind of file.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return fail("open " + path + ": not a regular file");
  }
  return descriptor;
}

}  // namespace

Result<OpenFile> OpenFile::openForReading(const std::string& path) {
  struct stat status{};
  auto descriptor = openRegular(path, nativePath(path), O_RDONLY, status);
  if (!descriptor) return std::unexpected(descriptor.error());
  return OpenFile(*descriptor, path, fileStatusOf(status));
}

Result<OpenFile> OpenFile::create(const std::string& path) {
  const std::filesystem::path native = nativePath(path);
  // Checked before opening, as opening with O_TRUNC would act on a device before fstat sees it.
  if (struct stat status{}; ::stat(native.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) return systemFailure("open " + path, EISDIR);
    return fail("open " + path + ": not a regular file");
  }
  // Filled after O_TRUNC has acted, so the recorded size is 0 even when the file held something
  // before.
  struct stat status{};
  auto descriptor = openRegular(path, native, O_WRONLY | O_CREAT | O_TRUNC, status);
  if (!descriptor) return std::unexpected(descriptor.error());
  return OpenFile(*descriptor, path, fileStatusOf(status));
}

Result<FileIdentity> OpenFile::identity() const {
  if (status_) return status_->identity;
  struct stat status{};
  if (::fstat(descriptor_, &status) != 0) return systemFailure("stat " + path_, errno);
  return fileStatusOf(status).identity;
}

Result<std::size_t> OpenFile::read(std::span<char> buffer) {
  // Only an interrupted call is repeated; a short read is returned as it is, and 0 means the end
  // unless the buffer itself is empty.
  for (;;) {
    const ssize_t n = ::read(descriptor_, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return systemFailure("read " + path_, errno);
  }
}

Status OpenFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemFailure("write " + path_, errno);
    }
    // The system may take only part: if 4,096 of 10,000 bytes went out, the next pass offers the
    // remaining 5,904.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<std::size_t> OpenFile::readAt(std::uint64_t offset, std::span<char> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    // Each pass asks for what is still missing: at offset 1,000 with 300 of 500 bytes done, it
    // reads up to 200 at 1,300.
    const ssize_t n =
        ::pread(descriptor_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemFailure("read " + path_, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Status OpenFile::writeAt(std::uint64_t offset, std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemFailure("write " + path_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // Has to advance along with the bytes, as pwrite does not move the descriptor's position.
    offset += static_cast<std::uint64_t>(written);
  }
  return {};
}

Status OpenFile::reserve(std::uint64_t size) {
  // Sets the exact length first, cutting a longer file too, since posix_fallocate can only extend
  // one.
  if (::ftruncate(descriptor_, static_cast<off_t>(size)) != 0) return systemFailure("write " + path_, errno);
  // Where the file system cannot set room aside (EOPNOTSUPP, EINVAL), the writes find out.
  if (const int error = ::posix_fallocate(descriptor_, 0, static_cast<off_t>(size));
      error != 0 && error != EOPNOTSUPP && error != EINVAL) {
    // posix_fallocate returns its error number instead of setting errno. A size of 0 gives EINVAL,
    // so reserving nothing succeeds.
    return systemFailure("write " + path_, error);
  }
  return {};
}

Status OpenFile::close() {
  if (descriptor_ < 0) return {};
  // Cleared before the call, so that even a failed close is not tried again by the destructor: the
  // number may by then belong to another file.
  const int descriptor = std::exchange(descriptor_, -1);
  // An interrupted close counts as done for the same reason.
  if (::close(descriptor) != 0 && errno != EINTR) return systemFailure("close " + path_, errno);
  return {};
}

}  // namespace zentaria
