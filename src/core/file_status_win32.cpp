#include "core/file_status_win32.h"

#include "core/native_path.h"

namespace zentaria {

FileStatus fileStatusOf(const BY_HANDLE_FILE_INFORMATION& information) {
  const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  return {{information.dwVolumeSerialNumber, join(information.nFileIndexHigh, information.nFileIndexLow)},
          {join(information.nFileSizeHigh, information.nFileSizeLow),
           static_cast<std::int64_t>(
               join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime)),
           0}};
}

std::optional<FileStatus> fileStatusOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) == 0) return std::nullopt;
  return fileStatusOf(information);
}

// Opened for its attributes alone, which no other program's sharing refuses and which reads
// nothing of the file.
std::optional<FileStatus> fileStatusAt(const std::string& path) {
  const HANDLE file = CreateFileW(nativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileStatus> status;
  if (GetFileType(file) == FILE_TYPE_DISK) status = fileStatusOf(file);
  CloseHandle(file);
  return status;
}

}  // namespace zentaria
