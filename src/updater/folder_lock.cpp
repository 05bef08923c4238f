#include "updater/folder_lock.h"

namespace zentaria {

FolderLock::FolderLock(HandlePtr handle) : handle_(std::move(handle)) {}
FolderLock::FolderLock(FolderLock&& other) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&& other) noexcept = default;
FolderLock::~FolderLock() = default;

Result<std::optional<FolderLock>> FolderLock::tryTake(const std::string& folder) {
  auto handle = acquire(folder, false);
  if (!handle) return std::unexpected(handle.error());
  if (!*handle) return std::optional<FolderLock>();  // another holder has it
  return std::optional<FolderLock>(FolderLock(std::move(**handle)));
}

Result<FolderLock> FolderLock::take(const std::string& folder) {
  auto handle = acquire(folder, true);
  if (!handle) return std::unexpected(handle.error());
  return FolderLock(std::move(handle->value()));  // a wait ends with the lock
}

}  // namespace zentaria
