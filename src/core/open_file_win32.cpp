#include "core/open_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "core/file_status_win32.h"
#include "core/native_path.h"
#include "core/system_message.h"
#include "core/win32_text.h"

namespace zentaria {
namespace {

// Windows refuses to open a folder with "Access is denied", which would mislead. The attributes
// of what is at the name (INVALID_FILE_ATTRIBUTES when nothing is) are what the file's status
// takes to tell its volume (see fileStatusOf). With `refuseMissing`, a name where nothing is fails
// here too, in the C runtime's words, and is not looked up a second time: the case of every file
// a sync has still to fetch.
Result<DWORD> refuseFolder(const std::filesystem::path& native, const std::string& path, bool refuseMissing) {
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (refuseMissing && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
      return systemFailure("open " + path, ENOENT);
    }
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return systemFailure("open " + path, EISDIR);
  }
  return attributes;
}

}  // namespace

// Through the C runtime's descriptors, so that failures carry errno's wording as on every
// platform. A descriptor is kept only when it leads to a file on disk (not a pipe, a console or a
// device).
Result<OpenFile> OpenFile::openForReading(const std::string& path) {
  const std::filesystem::path native = nativePath(path);
  const auto attributes = refuseFolder(native, path, true);
  if (!attributes) return std::unexpected(attributes.error());
  int descriptor = -1;
  const errno_t error =
      _wsopen_s(&descriptor, native.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  if (error != 0) return systemFailure("open " + path, error);
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (GetFileType(file) != FILE_TYPE_DISK) {
    ::_close(descriptor);
    return fail("open " + path + ": not a regular file");
  }
  return OpenFile(descriptor, path, fileStatusOf(file, native, *attributes));
}

// Opened by the system's own call rather than the C runtime's: the runtime replaces an existing
// file (CREATE_ALWAYS), which Windows refuses for a file with the hidden or system attribute, and
// words every refusal "Permission denied", also a file another program holds open without sharing
// it. Here an existing file is opened as it is and cut to zero length, keeping its attributes; a
// read-only file is refused and left as it was; failures carry the system's own text ("The
// process cannot access the file because it is being used by another process").
Result<OpenFile> OpenFile::create(const std::string& path) {
  const std::filesystem::path native = nativePath(path);
  if (const auto refused = refuseFolder(native, path, false); !refused) return std::unexpected(refused.error());
  HANDLE file = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return systemFileFailure("open", path, GetLastError());
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return fail("open " + path + ": not a regular file");
  }
  if (SetEndOfFile(file) == 0) {
    auto failed = systemFileFailure("open", path, GetLastError());
    CloseHandle(file);
    return failed;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    const int error = errno;
    CloseHandle(file);
    return systemFailure("open " + path, error);
  }
  return OpenFile(descriptor, path);
}

Result<FileIdentity> OpenFile::identity() const {
  if (status_) return status_->identity;
  const std::filesystem::path native = nativePath(path_);
  const auto status =
      fileStatusOf(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_)), native, GetFileAttributesW(native.c_str()));
  if (!status) return systemFileFailure("stat", path_, GetLastError());
  return status->identity;
}

// The runtime's calls take at most an int's worth of bytes; larger requests go in pieces.
constexpr std::size_t largestCall = 1u << 30;

Result<std::size_t> OpenFile::read(std::span<char> buffer) {
  const int n = ::_read(descriptor_, buffer.data(), static_cast<unsigned>(std::min(buffer.size(), largestCall)));
  if (n < 0) return systemFailure("read " + path_, errno);
  return static_cast<std::size_t>(n);
}

Status OpenFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const int written = ::_write(descriptor_, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), largestCall)));
    if (written < 0) return systemFailure("write " + path_, errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Positional reads and writes through the file's handle, each naming its offset, so that threads
// sharing the file need no position of their own.
Result<std::size_t> OpenFile::readAt(std::uint64_t offset, std::span<char> buffer) const {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  std::size_t done = 0;
  while (done < buffer.size()) {
    OVERLAPPED at{};
    const std::uint64_t place = offset + done;
    at.Offset = static_cast<DWORD>(place);
    at.OffsetHigh = static_cast<DWORD>(place >> 32);
    DWORD n = 0;
    if (ReadFile(file, buffer.data() + done, static_cast<DWORD>(std::min(buffer.size() - done, largestCall)), &n,
                 &at) == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return systemFileFailure("read", path_, error);
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

Status OpenFile::writeAt(std::uint64_t offset, std::string_view bytes) const {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  while (!bytes.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (WriteFile(file, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), largestCall)), &written, &at) == 0) {
      return systemFileFailure("write", path_, GetLastError());
    }
    bytes.remove_prefix(written);
    offset += written;
  }
  return {};
}

// Setting the end of a file takes its room on the disk at once, so a disk too small fails here.
Status OpenFile::reserve(std::uint64_t size) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(file) == 0) {
    return systemFileFailure("write", path_, GetLastError());
  }
  return {};
}

Status OpenFile::close() {
  if (descriptor_ < 0) return {};
  if (::_close(std::exchange(descriptor_, -1)) != 0) return systemFailure("close " + path_, errno);
  return {};
}

}  // namespace zentaria
