#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/native_path.h"
#include "core/system_message.h"
#include "updater/folder_lock.h"

namespace zentaria {

struct FolderLock::Handle {
  explicit Handle(int held) : descriptor(held) {}
  ~Handle() { ::close(descriptor); }  // closing the last descriptor of the open folder releases the lock
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int descriptor;
};

namespace {

std::unexpected<Error> lockFailure(const std::string& folder, int error) {
  return systemFailure("lock " + folder, error);
}

constexpr int busy = -1;
constexpr int noLocks = -2;

// `folder` opened close-on-exec, so that no child keeps it, and locked with flock `operation`:
// the descriptor that holds the lock, `busy` when another holder has it (LOCK_NB), `noLocks`
// when its file system keeps none.
[[nodiscard]] Result<int> lockFolder(const std::string& folder, int operation) {
  const int descriptor = ::open(nativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return lockFailure(folder, errno);
  int result = 0;
  do {
    result = ::flock(descriptor, operation);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return descriptor;
  const int error = errno;
  ::close(descriptor);
  if (error == EWOULDBLOCK) return busy;
  if (error == EOPNOTSUPP || error == ENOTSUP || error == ENOLCK) return noLocks;
  return lockFailure(folder, error);
}

}  // namespace

void FolderLock::Release::operator()(Handle* handle) const { delete handle; }

Result<std::optional<FolderLock::HandlePtr>> FolderLock::acquire(const std::string& folder, bool wait) {
  const auto descriptor = lockFolder(folder, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  if (!descriptor) return std::unexpected(descriptor.error());
  if (*descriptor == busy) return std::nullopt;
  if (*descriptor == noLocks) return HandlePtr();
  return HandlePtr(new Handle(*descriptor));
}

}  // namespace zentaria
