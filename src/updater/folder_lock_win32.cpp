#include <windows.h>

#include <cstdio>

#include "core/native_path.h"
#include "core/win32_text.h"
#include "updater/folder_lock.h"

namespace zentaria {

struct FolderLock::Handle {
  explicit Handle(HANDLE held) : mutex(held) {}
  ~Handle() {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE mutex;
};

namespace {

// The mutex that stands for `folder`: named after the folder's volume serial number and file
// index, which every path to the folder shares, in the namespace of every session; null where the
// folder's file system gives no file index (a redirector that does not support the call).
[[nodiscard]] Result<HANDLE> openMutex(const std::string& folder) {
  const HANDLE directory = CreateFileW(nativePath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return systemFileFailure("lock", folder, GetLastError());
  BY_HANDLE_FILE_INFORMATION identity{};
  const bool known = GetFileInformationByHandle(directory, &identity) != 0;
  const DWORD error = GetLastError();
  CloseHandle(directory);
  if (!known && (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)) return nullptr;
  if (!known) return systemFileFailure("lock", folder, error);

  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"Global\\ZentariaGameFolder-%08lx-%08lx%08lx",
                identity.dwVolumeSerialNumber, identity.nFileIndexHigh, identity.nFileIndexLow);
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return systemFileFailure("lock", folder, GetLastError());
  return mutex;
}

// The mutex for `folder`, waited for up to `milliseconds` and held; std::nullopt when another
// holder kept it that long; null where the file system keeps no locks. A mutex left by a holder
// that ended without releasing it is taken too.
[[nodiscard]] Result<std::optional<HANDLE>> takeMutex(const std::string& folder, DWORD milliseconds) {
  const auto mutex = openMutex(folder);
  if (!mutex) return std::unexpected(mutex.error());
  if (*mutex == nullptr) return *mutex;
  switch (WaitForSingleObject(*mutex, milliseconds)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: return *mutex;
    case WAIT_TIMEOUT: CloseHandle(*mutex); return std::nullopt;
    default: {
      const DWORD error = GetLastError();
      CloseHandle(*mutex);
      return systemFileFailure("lock", folder, error);
    }
  }
}

}  // namespace

void FolderLock::Release::operator()(Handle* handle) const { delete handle; }

Result<std::optional<FolderLock::HandlePtr>> FolderLock::acquire(const std::string& folder, bool wait) {
  const auto mutex = takeMutex(folder, wait ? INFINITE : 0);
  if (!mutex) return std::unexpected(mutex.error());
  if (!*mutex) return std::nullopt;
  if (**mutex == nullptr) return HandlePtr();
  return HandlePtr(new Handle(**mutex));
}

}  // namespace zentaria
