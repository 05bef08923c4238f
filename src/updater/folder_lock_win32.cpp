#include <windows.h>

#include <cstdio>

#include "core/native_path.h"
#include "core/win32_text.h"
#include "updater/folder_lock.h"

namespace zentaria {

struct FolderLock::Handle {
  explicit Handle(HANDLE mutex) : mutex(mutex) {}
  ~Handle() {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE mutex;
};

namespace {

std::unexpected<Error> lockFailure(const std::string& folder, DWORD error) {
  return fail("lock " + folder + ": " + systemErrorText(error));
}

// The mutex that stands for `folder`: named after the folder's volume serial number and file
// index, which every path to the folder shares, in the namespace of every session.
Result<HANDLE> openMutex(const std::string& folder) {
  const HANDLE directory = CreateFileW(nativePath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return lockFailure(folder, GetLastError());
  BY_HANDLE_FILE_INFORMATION identity{};
  const bool known = GetFileInformationByHandle(directory, &identity) != 0;
  const DWORD error = GetLastError();
  CloseHandle(directory);
  if (!known) return lockFailure(folder, error);

  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"Global\\ZentariaGameFolder-%08lx-%08lx%08lx",
                identity.dwVolumeSerialNumber, identity.nFileIndexHigh, identity.nFileIndexLow);
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return lockFailure(folder, GetLastError());
  return mutex;
}

// Waits up to `milliseconds` for `mutex`: whether it was taken. A mutex left by a holder that
// ended without releasing it is taken too.
Result<bool> wait(const std::string& folder, HANDLE mutex, DWORD milliseconds) {
  switch (WaitForSingleObject(mutex, milliseconds)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: return true;
    case WAIT_TIMEOUT: return false;
    default: return lockFailure(folder, GetLastError());
  }
}

}  // namespace

FolderLock::FolderLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FolderLock::FolderLock(FolderLock&& other) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&& other) noexcept = default;
FolderLock::~FolderLock() = default;

Result<std::optional<FolderLock>> FolderLock::tryTake(const std::string& folder) {
  const auto mutex = openMutex(folder);
  if (!mutex) return std::unexpected(mutex.error());
  const auto taken = wait(folder, *mutex, 0);
  if (!taken || !*taken) {
    CloseHandle(*mutex);
    if (!taken) return std::unexpected(taken.error());
    return std::optional<FolderLock>();
  }
  return std::optional<FolderLock>(FolderLock(std::make_unique<Handle>(*mutex)));
}

Result<FolderLock> FolderLock::take(const std::string& folder) {
  const auto mutex = openMutex(folder);
  if (!mutex) return std::unexpected(mutex.error());
  const auto taken = wait(folder, *mutex, INFINITE);
  if (!taken) {
    CloseHandle(*mutex);
    return std::unexpected(taken.error());
  }
  return FolderLock(std::make_unique<Handle>(*mutex));
}

}  // namespace zentaria
