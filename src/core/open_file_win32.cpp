#include "core/open_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/native_path.h"
#include "core/system_message.h"

namespace zentaria {
namespace {

std::unexpected<Error> systemError(std::string_view operation, const std::string& path, int error) {
  return fail(std::string(operation) + " " + path + ": " + systemMessage(error));
}

// The C runtime's descriptors, so that failures carry errno's wording as on every platform. A
// descriptor is kept only when it leads to a file on disk (not a pipe, a console or a device).
Result<int> openRegular(const std::string& path, int flags) {
  const std::filesystem::path native = nativePath(path);
  // Windows refuses to open a folder with "Permission denied", which would mislead.
  if (const DWORD attributes = GetFileAttributesW(native.c_str());
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return systemError("open", path, EISDIR);
  }
  int descriptor = -1;
  const errno_t error =
      _wsopen_s(&descriptor, native.c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (error != 0) return systemError("open", path, error);
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) != FILE_TYPE_DISK) {
    ::_close(descriptor);
    return fail("open " + path + ": not a regular file");
  }
  return descriptor;
}

}  // namespace

Result<OpenFile> OpenFile::openForReading(const std::string& path) {
  auto descriptor = openRegular(path, _O_RDONLY);
  if (!descriptor) return std::unexpected(descriptor.error());
  return OpenFile(*descriptor, path);
}

Result<OpenFile> OpenFile::create(const std::string& path) {
  auto descriptor = openRegular(path, _O_WRONLY | _O_CREAT | _O_TRUNC);
  if (!descriptor) return std::unexpected(descriptor.error());
  return OpenFile(*descriptor, path);
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

OpenFile::~OpenFile() { (void)close(); }

// The runtime's calls take at most an int's worth of bytes; larger requests go in pieces.
constexpr std::size_t largestCall = 1u << 30;

Result<std::size_t> OpenFile::read(std::span<char> buffer) {
  const int n = ::_read(descriptor_, buffer.data(), static_cast<unsigned>(std::min(buffer.size(), largestCall)));
  if (n < 0) return systemError("read", path_, errno);
  return static_cast<std::size_t>(n);
}

Status OpenFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const int written = ::_write(descriptor_, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), largestCall)));
    if (written < 0) return systemError("write", path_, errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status OpenFile::close() {
  if (descriptor_ < 0) return {};
  if (::_close(std::exchange(descriptor_, -1)) != 0) return systemError("close", path_, errno);
  return {};
}

}  // namespace zentaria
