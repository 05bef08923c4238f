#include "core/file_status_win32.h"

#include <winternl.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/hand_over.h"
#include "core/native_path.h"

namespace zentaria {
namespace {

// The serial number of the volume the open `file` is on: the one query that costs.
std::optional<std::uint64_t> volumeSerialOf(HANDLE file) {
  DWORD serial = 0;
  if (GetVolumeInformationByHandleW(file, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) == 0) return std::nullopt;
  return serial;
}

std::optional<std::uint64_t> volumeSerialAt(const std::filesystem::path& folder) {
  // Opened for nothing but asking (a folder needs the backup flag to be opened at all).
  const HANDLE handle = CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto serial = volumeSerialOf(handle);
  CloseHandle(handle);
  return serial;
}

// The volume of each folder met, by its absolute path as spelled.
HandOver<std::unordered_map<std::wstring, std::uint64_t>>& folderVolumes() {
  static HandOver<std::unordered_map<std::wstring, std::uint64_t>> volumes;
  return volumes;
}

// How much of the absolute `path` is its root: "C:\", "\\?\C:\", "\\server\share\" or
// "\\?\UNC\server\share\", with the backslash after it.
std::size_t rootLength(std::wstring_view path) {
  const bool unc = path.starts_with(LR"(\\?\UNC\)") || (path.starts_with(LR"(\\)") && !path.starts_with(LR"(\\?\)"));
  std::size_t at = path.starts_with(LR"(\\?\UNC\)") ? 8 : path.starts_with(LR"(\\?\)") ? 4 : unc ? 2 : 0;
  if (!unc) return path.size() >= at + 2 && path[at + 1] == L':' ? at + 3 : at;
  for (int part = 0; part < 2; ++part) {
    at = path.find(L'\\', at);
    if (at == std::wstring_view::npos) return path.size();
    ++at;
  }
  return at;
}

// The volume of `folder`, an absolute path: its own where it is a root or a link, else its
// parent's, each remembered.
std::optional<std::uint64_t> folderVolume(const std::filesystem::path& folder) {
  {
    const auto volumes = folderVolumes().lock();
    if (const auto known = volumes->find(folder.native()); known != volumes->end()) return known->second;
  }
  const std::size_t root = rootLength(folder.native());
  std::optional<std::uint64_t> volume;
  if (folder.native().size() <= root) {
    std::wstring whole = folder.native();
    if (!whole.ends_with(L'\\')) whole += L'\\';
    volume = volumeSerialAt(whole);
  } else if (const DWORD attributes = GetFileAttributesW(folder.c_str());
             attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    volume = volumeSerialAt(folder);
  } else {
    volume = folderVolume(folder.parent_path());
  }
  if (volume) folderVolumes().lock()->emplace(folder.native(), *volume);
  return volume;
}

std::optional<std::uint64_t> volumeOf(HANDLE file, const std::filesystem::path& native, DWORD nameAttributes) {
  if (nameAttributes == INVALID_FILE_ATTRIBUTES || (nameAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return volumeSerialOf(file);
  }
  // A folder the system tells nothing of (one this user may not look into) leaves the handle to ask.
  const std::optional<std::wstring> absolute = fullPath(native);
  if (const auto volume = absolute ? folderVolume(std::filesystem::path(*absolute).parent_path()) : std::nullopt) {
    return volume;
  }
  return volumeSerialOf(file);
}

using QueryInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

// The system's own call for what a handle says of its file, where the file's number comes alone
// (the documented calls that give it ask for the volume's serial number on the way).
QueryInformationFile queryInformationFile() {
  static const auto query = reinterpret_cast<QueryInformationFile>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  return query;
}

}  // namespace

std::optional<std::wstring> fullPath(const std::filesystem::path& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::nullopt;
    const bool fits = length < full.size();
    full.resize(fits ? length : length + 1);
    if (fits) return full;
  }
}

std::optional<FileStatus> fileStatusOf(HANDLE file, const std::filesystem::path& native, DWORD nameAttributes) {
  const QueryInformationFile query = queryInformationFile();
  if (query == nullptr) return std::nullopt;
  // Each of these three is answered from the open file alone; the one call that gives the size and
  // times together looks the file up by its name again under Wine, in another process.
  IO_STATUS_BLOCK io{};
  FILE_INTERNAL_INFORMATION internal{};
  FILE_STANDARD_INFORMATION standard{};
  FILE_BASIC_INFORMATION basic{};
  if (query(file, &io, &internal, sizeof internal, FileInternalInformation) < 0 ||
      query(file, &io, &standard, sizeof standard, FileStandardInformation) < 0 ||
      query(file, &io, &basic, sizeof basic, FileBasicInformation) < 0) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> volume = volumeOf(file, native, nameAttributes);
  if (!volume) return std::nullopt;
  return FileStatus{{*volume, static_cast<std::uint64_t>(internal.IndexNumber.QuadPart)},
                    {static_cast<std::uint64_t>(standard.EndOfFile.QuadPart), basic.LastWriteTime.QuadPart, 0}};
}

// Opened for its attributes alone, which no other program's sharing refuses and which reads
// nothing of the file.
std::optional<FileStatus> fileStatusAt(const std::string& path) {
  const std::filesystem::path native = nativePath(path);
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const HANDLE file =
      CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileStatus> status;
  if (GetFileType(file) == FILE_TYPE_DISK) status = fileStatusOf(file, native, attributes);
  CloseHandle(file);
  return status;
}

}  // namespace zentaria
