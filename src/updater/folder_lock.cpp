/*
 * Builds the waiting and the non-waiting way of taking a folder's lock on one platform-specific
 * acquire(), passing its errors on unchanged.
 */
#include "updater/folder_lock.h"

namespace zentaria {

FolderLock::FolderLock(HandlePtr handle) : handle_(std::move(handle)) {}
FolderLock::FolderLock(FolderLock&& other) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&& other) noexcept = default;
FolderLock::~FolderLock() = default;

Result<std::optional<FolderLock>> FolderLock::tryTake(const std::string& folder) {
  auto handle = acquire(folder, false);
  if (!handle) return std::unexpected(handle.error());
  std::optional<HandlePtr>& free = *handle;
  // Only an empty optional means the folder is taken. A filled one holding a null handle passes on
  // as a FolderLock whose held() is false.
  if (!free) return std::optional<FolderLock>();  // another holder has it
  return std::optional<FolderLock>(FolderLock(std::move(*free)));
}

Result<FolderLock> FolderLock::take(const std::string& folder) {
  auto handle = acquire(folder, true);
  if (!handle) return std::unexpected(handle.error());
  std::optional<HandlePtr>& taken = *handle;  // a wait ends with the lock: never empty
  return FolderLock(taken ? std::move(*taken) : HandlePtr());
}

}  // namespace zentaria
