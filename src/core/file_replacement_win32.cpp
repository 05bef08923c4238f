#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "core/file_replacement.h"
#include "core/native_path.h"
#include "core/system_message.h"
#include "core/win32_text.h"

namespace zentaria {
namespace {

std::unexpected<Error> systemError(std::string_view what, const std::string& path, DWORD error) {
  return fail(std::string(what) + " " + path + ": " + systemErrorText(error));
}

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

Result<FileReplacement::Begun> FileReplacement::begin(const std::string& target) {
  const std::filesystem::path native = nativePath(target);
  std::optional<FileIdentity> replaced;
  DWORD carried = 0;  // the hidden and system attributes of the file at the name
  if (const DWORD attributes = GetFileAttributesW(native.c_str()); attributes != INVALID_FILE_ATTRIBUTES) {
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !link) return systemFailure("open " + target, EISDIR);
    // Opened for writing and deleting, as replacing it needs, so that what refuses that refuses
    // this before anything is downloaded: a read-only file, a file another program (a running
    // game) holds open without sharing it, with the system's own text.
    HANDLE existing =
        CreateFileW(native.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (!link || !isMissing(error)) return systemError("open", target, error);  // else a link to nothing
    } else {
      const bool regular = GetFileType(existing) == FILE_TYPE_DISK;
      if (BY_HANDLE_FILE_INFORMATION information{}; regular && GetFileInformationByHandle(existing, &information)) {
        replaced = FileIdentity{information.dwVolumeSerialNumber,
                                (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
      }
      CloseHandle(existing);
      if (!regular) return fail("open " + target + ": not a regular file");
    }
    carried = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  } else if (const DWORD error = GetLastError(); !isMissing(error)) {
    return systemError("open", target, error);
  }

  for (int attempt = 1;; ++attempt) {
    std::filesystem::path staged = stagedPathIn(native.parent_path());
    HANDLE file = CreateFileW(staged.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              carried != 0 ? carried : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < attempts) continue;
      return systemError("open", target, error);
    }
    FileReplacement replacement(std::move(staged), target, replaced);
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
      const int error = errno;
      CloseHandle(file);
      return systemFailure("open " + target, error);
    }
    return Begun{std::move(replacement), OpenFile(descriptor, target)};
  }
}

Status FileReplacement::commit() {
  if (MoveFileExW(staged_.c_str(), nativePath(target_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      0) {
    return systemError("rename", target_, GetLastError());
  }
  staged_.clear();
  return {};
}

// The system matches the names ("~ZT?????.TMP"), so a folder of many files costs one listing of
// the few that may be staged ones.
void removeStagedFiles(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  const std::filesystem::path folderPath = nativePath(folder);
  HANDLE search = FindFirstFileExW((folderPath / L"~ZT?????.TMP").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::filesystem::path name(found.cFileName);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isStagedFileName(genericUtf8Path(name))) {
      DeleteFileW((folderPath / name).c_str());
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

}  // namespace zentaria
