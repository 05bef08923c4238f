#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_status_win32.h"
#include "core/native_path.h"
#include "core/system_message.h"
#include "core/win32_text.h"

namespace zentaria {
namespace {

// The attributes that mark a staged file as the launcher's: no program gives a file it makes all
// three, and FAT keeps them as NTFS does.
constexpr DWORD stagedMark = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool setAttributes(HANDLE file, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // times of 0 are left as they are
  basic.FileAttributes = attributes;
  return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Deletes the open `file` once its last handle closes; a read-only file is first made writable,
// as the system deletes no read-only file (with the archive attribute, as attributes of 0 would
// change nothing).
void deleteOnClose(HANDLE file, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    setAttributes(file, (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_ARCHIVE);
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Renames the open `file` to `target`, replacing what is there: the system's error, or
// ERROR_SUCCESS. The name is given whole in the system's own form ("\??\C:\..."), which the call
// takes from every version of Windows (a name of the usual form it does not take).
DWORD renameOver(HANDLE file, const std::filesystem::path& target) {
  const std::optional<std::wstring> full = fullPath(target);
  if (!full) return GetLastError();
  std::wstring name;
  if (full->starts_with(LR"(\\?\)")) {
    name = LR"(\??\)" + full->substr(4);
  } else if (full->starts_with(LR"(\\)")) {
    name = LR"(\??\UNC\)" + full->substr(2);
  } else {
    name = LR"(\??\)" + *full;
  }
  const std::size_t bytes = name.size() * sizeof(wchar_t);
  const std::size_t size = offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(wchar_t);
  std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1);  // aligned as the structure is
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(bytes);
  std::copy(name.begin(), name.end(), rename->FileName);
  if (SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(size)) == 0) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

}  // namespace

Result<FileReplacement::Begun> FileReplacement::begin(const std::string& target) {
  const std::filesystem::path native = nativePath(target);
  std::optional<FileIdentity> replaced;
  DWORD carried = 0;  // the hidden and system attributes of the file at the name
  // Opened at once for writing and deleting, as replacing it needs, so that what refuses that
  // refuses this before anything is downloaded: a read-only file, a file another program (a
  // running game) holds open without sharing it, with the system's own text. A name where
  // nothing is (or a link to nothing: replaced as nothing would be) costs this one look-up, the
  // usual case of a file not there yet; a folder is told apart only once refused.
  HANDLE existing =
      CreateFileW(native.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!isMissing(error)) {
      const DWORD attributes = GetFileAttributesW(native.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return systemFailure("open " + target, EISDIR);
      }
      return systemFileFailure("open", target, error);
    }
  } else {
    const DWORD attributes = GetFileAttributesW(native.c_str());  // of the name: a link's own
    const bool regular = GetFileType(existing) == FILE_TYPE_DISK;
    if (const auto status = regular ? fileStatusOf(existing, native, attributes) : std::nullopt) {
      replaced = status->identity;
    }
    CloseHandle(existing);
    if (!regular) return fail("open " + target + ": not a regular file");
    if (attributes != INVALID_FILE_ATTRIBUTES) carried = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }

  for (int attempt = 1;; ++attempt) {
    std::filesystem::path staged = stagedPathIn(native.parent_path());
    // Created with its mark, open for deleting but sharing neither that nor writing: while any
    // handle of it is open, no other process can delete, rename or write it.
    HANDLE file = CreateFileW(staged.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, stagedMark, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < attempts) continue;
      return systemFileFailure("open", target, error);
    }
    // A handle of this object's own keeps the file open once the writer has closed the other.
    HANDLE held = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &held, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0) {
      const DWORD error = GetLastError();
      deleteOnClose(file, stagedMark);
      CloseHandle(file);
      return systemFileFailure("open", target, error);
    }
    FileReplacement replacement(std::move(staged), target, replaced, reinterpret_cast<std::intptr_t>(held));
    replacement.ownMode_ = carried | FILE_ATTRIBUTE_ARCHIVE;  // what a file made anew has
    replacement.marked_ = true;
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDWR | _O_BINARY);
    if (descriptor < 0) {
      const int error = errno;
      CloseHandle(file);
      return systemFailure("open " + target, error);
    }
    // Its identity now, while its name is known to be no link: the file it will be once renamed.
    const std::optional<FileStatus> status = fileStatusOf(file, replacement.staged_, stagedMark);
    return Begun{std::move(replacement), OpenFile(descriptor, target, status)};
  }
}

// The mark gives way to the file's own attributes through the handle still held, so that no
// cleanup ever finds a marked file that is no longer staged; then the file is renamed into place
// through that same handle (the file held, not whatever its name leads to by then, and no second
// opening of it) and the handle closes.
Status FileReplacement::commit() {
  const HANDLE held = reinterpret_cast<HANDLE>(held_);
  if (marked_ && !setAttributes(held, ownMode_)) return systemFileFailure("rename", target_, GetLastError());
  marked_ = false;
  if (const DWORD error = renameOver(held, nativePath(target_)); error != ERROR_SUCCESS) {
    return systemFileFailure("rename", target_, error);
  }
  CloseHandle(held);
  held_ = -1;
  staged_.clear();
  return {};
}

FileReplacement::~FileReplacement() {
  if (held_ != -1) {
    const HANDLE held = reinterpret_cast<HANDLE>(held_);
    deleteOnClose(held, marked_ ? stagedMark : ownMode_);
    CloseHandle(held);
  } else if (!staged_.empty()) {
    DeleteFileW(staged_.c_str());
  }
}

namespace {

// Removes `path` when it is a leftover: marked, of one link only, and held open by no one. Opened
// for deleting with every kind of sharing: a staged file whose owner still holds it refuses that
// (its handles share no deletion), and no other program's work is disturbed meanwhile.
void removeIfLeftover(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) != 0 &&
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      (information.dwFileAttributes & stagedMark) == stagedMark && information.nNumberOfLinks == 1) {
    deleteOnClose(file, information.dwFileAttributes);
  }
  CloseHandle(file);
}

}  // namespace

// The system matches the names ("~ZT?????.TMP") and gives each one's attributes, so a folder of
// many files costs one listing, and only the marked ones are opened.
void removeStagedFiles(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  const std::filesystem::path folderPath = nativePath(folder);
  HANDLE search = FindFirstFileExW((folderPath / L"~ZT?????.TMP").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::filesystem::path name(found.cFileName);
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        (found.dwFileAttributes & stagedMark) == stagedMark && isStagedFileName(genericUtf8Path(name))) {
      removeIfLeftover(folderPath / name);
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

}  // namespace zentaria
