#include "updater/file_digest.h"

#include <fcntl.h>

#include <cerrno>

#include "core/native_path.h"
#include "updater/sha256.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zentaria {

std::string computeFileHash(const std::string& path) {
  const std::filesystem::path native = nativePath(path);
#ifdef _WIN32
  const int descriptor = _wopen(native.c_str(), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) return {};
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) != FILE_TYPE_DISK) {
    ::_close(descriptor);
    return {};
  }
#else
  // Non-blocking, so that a named pipe without a writer cannot hold the open; only a regular file
  // is read, never a pipe, a socket or a device, which might never end.
  const int descriptor = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return {};
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return {};
  }
#endif

  Sha256 digest;
  char buffer[32 * 1024];
  bool failed = false;
  for (;;) {
#ifdef _WIN32
    const int n = ::_read(descriptor, buffer, sizeof buffer);
#else
    const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
#endif
    if (n < 0) failed = true;
    if (n <= 0) break;
    digest.update(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
#ifdef _WIN32
  ::_close(descriptor);
#else
  ::close(descriptor);
#endif
  return failed ? std::string() : digest.hexDigest();
}

}  // namespace zentaria
