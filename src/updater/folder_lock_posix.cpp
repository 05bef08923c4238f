#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/native_path.h"
#include "updater/folder_lock.h"

namespace zentaria {

struct FolderLock::Handle {
  explicit Handle(int descriptor) : descriptor(descriptor) {}
  ~Handle() { ::close(descriptor); }  // closing the last descriptor of the open folder releases the lock
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int descriptor;
};

namespace {

std::unexpected<Error> lockFailure(const std::string& folder, int error) {
  return fail("lock " + folder + ": " + std::generic_category().message(error));
}

// The folder opened for its lock, close-on-exec so that no child keeps it, or the reason it
// cannot be.
Result<int> openFolder(const std::string& folder) {
  const int descriptor = ::open(nativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return lockFailure(folder, errno);
  return descriptor;
}

}  // namespace

FolderLock::FolderLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FolderLock::FolderLock(FolderLock&& other) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&& other) noexcept = default;
FolderLock::~FolderLock() = default;

Result<std::optional<FolderLock>> FolderLock::tryTake(const std::string& folder) {
  const auto descriptor = openFolder(folder);
  if (!descriptor) return std::unexpected(descriptor.error());
  auto handle = std::make_unique<Handle>(*descriptor);
  int result = 0;
  do {
    result = ::flock(handle->descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return std::optional<FolderLock>(FolderLock(std::move(handle)));
  if (errno == EWOULDBLOCK) return std::optional<FolderLock>();
  return lockFailure(folder, errno);
}

Result<FolderLock> FolderLock::take(const std::string& folder) {
  const auto descriptor = openFolder(folder);
  if (!descriptor) return std::unexpected(descriptor.error());
  auto handle = std::make_unique<Handle>(*descriptor);
  int result = 0;
  do {
    result = ::flock(handle->descriptor, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return lockFailure(folder, errno);
  return FolderLock(std::move(handle));
}

}  // namespace zentaria
