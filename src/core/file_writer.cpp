/*
 * Writes a file in place through a raw descriptor, on Windows and POSIX alike. create() opens and
 * truncates it and turns away anything but a regular file, write() loops until all bytes are
 * taken, and close() reports late errors. A descriptor_ of -1 marks a writer that owns nothing,
 * after a move or a close, which lets the destructor call close() in every state.
 */
#include "core/file_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/native_path.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zentaria {
namespace {

std::unexpected<Error> systemError(std::string_view operation, const std::string& path, int error) {
  return fail(std::string(operation) + " " + path + ": " + std::generic_category().message(error));
}

}  // namespace

Result<FileWriter> FileWriter::create(const std::string& path) {
  const std::filesystem::path native = nativePath(path);
  const auto notRegular = [&path] { return fail("open " + path + ": not a regular file"); };
#ifdef _WIN32
  // Binary mode keeps the bytes as given; text mode would write each "\n" as "\r\n".
  const int descriptor = _wopen(native.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return systemError("open", path, errno);
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) != FILE_TYPE_DISK) {
    ::_close(descriptor);
    return notRegular();
  }
#else
  // Something other than a regular file is never opened: opening a pipe for writing waits for a
  // reader, and opening a device may act on it.
  if (struct stat status {}; ::stat(native.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return S_ISDIR(status.st_mode) ? systemError("open", path, EISDIR) : notRegular();
  }
  int descriptor = -1;
  do {
    // Non-blocking, in case a pipe took the file's place since: the open then fails at once.
    descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return systemError("open", path, errno);
  // Asks about the file actually opened, which may no longer be the one that stat() found under
  // the name.
  if (struct stat status {}; ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return notRegular();
  }
#endif
  return FileWriter(descriptor, path);
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  // The file held so far is closed first, or its descriptor would leak. Assigning to itself must
  // skip this, as it would close the file being kept.
  if (this != &other) {
    (void)close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileWriter::~FileWriter() { (void)close(); }

Status FileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
#ifdef _WIN32
    // _write returns its count as an int, so a call is given at most 1 GiB; 3 GiB takes at least
    // three calls.
    const int written = ::_write(descriptor_, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30)));
#else
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
#endif
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemError("write", path_, errno);
    }
    // The system may take fewer bytes than offered; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status FileWriter::close() {
  if (descriptor_ < 0) return {};
  // Cleared before closing, so that even after a failure a second close() does nothing and returns
  // success.
  const int descriptor = std::exchange(descriptor_, -1);
#ifdef _WIN32
  if (::_close(descriptor) != 0) return systemError("close", path_, errno);
#else
  // EINTR counts as closed. Trying again could close another file that has been given the same
  // number since.
  if (::close(descriptor) != 0 && errno != EINTR) return systemError("close", path_, errno);
#endif
  return {};
}

}  // namespace zentaria
