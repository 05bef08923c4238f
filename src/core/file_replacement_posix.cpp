#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file_replacement.h"
#include "core/file_status_posix.h"
#include "core/native_path.h"
#include "core/system_message.h"

namespace zentaria {
namespace {

// The mode that marks a staged file as the launcher's: no program gives a file it makes the
// sticky bit, which Linux ignores on a file.
constexpr mode_t stagedMark = S_ISVTX | S_IRUSR | S_IWUSR;

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int descriptor = -1;
  do {
    descriptor = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

int lockRetrying(int descriptor, int operation) {
  int locked = -1;
  do {
    locked = ::flock(descriptor, operation);
  } while (locked != 0 && errno == EINTR);
  return locked;
}

// Whether `status` is that of a staged file a launcher marked, of one link only.
bool marked(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & 07777) == stagedMark && status.st_nlink == 1;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

Result<FileReplacement::Begun> FileReplacement::begin(const std::string& target) {
  const std::filesystem::path native = nativePath(target);
  std::optional<FileIdentity> replaced;
  std::optional<mode_t> mode;
  if (struct stat status{}; ::lstat(native.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return systemFailure("open " + target, EISDIR);
    if (S_ISLNK(status.st_mode)) {
      if (struct stat linked{}; ::stat(native.c_str(), &linked) == 0) replaced = fileStatusOf(linked).identity;
    } else if (S_ISREG(status.st_mode)) {
      // Opened for writing, as a write in place would be, so that what refuses that refuses this
      // too: a read-only file, a running executable ("Text file busy").
      const int existing = openRetrying(native.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
      if (existing < 0) return systemFailure("open " + target, errno);
      if (::fstat(existing, &status) == 0) {
        replaced = fileStatusOf(status).identity;
        mode = status.st_mode & 07777;
      }
      ::close(existing);
    } else {
      return fail("open " + target + ": not a regular file");
    }
  } else if (errno != ENOENT) {
    return systemFailure("open " + target, errno);
  }

  for (int attempt = 1;; ++attempt) {
    std::filesystem::path staged = stagedPathIn(native.parent_path());
    const int descriptor = openRetrying(staged.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST && attempt < attempts) continue;
      return systemFailure("open " + target, errno);
    }
    // The lock is taken on a descriptor of this object's own, which outlives the writer's: the
    // mark comes only once it is held (a cleanup that got there first finds the file unmarked and
    // leaves it), so a file that carries the mark and is not locked has no live owner.
    const int held = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (held < 0) {
      const int error = errno;
      ::close(descriptor);
      ::unlink(staged.c_str());
      return systemFailure("open " + target, error);
    }
    FileReplacement replacement(std::move(staged), target, replaced, held);
    struct stat status{};
    if ((mode && ::fchmod(descriptor, *mode) != 0) || ::fstat(descriptor, &status) != 0) {
      const int error = errno;
      ::close(descriptor);
      return systemFailure("open " + target, error);
    }
    replacement.ownMode_ = status.st_mode & 07777;
    replacement.marked_ = lockRetrying(held, LOCK_EX) == 0 && ::fchmod(held, stagedMark) == 0;
    return Begun{std::move(replacement), OpenFile(descriptor, target, fileStatusOf(status))};
  }
}

// The mark gives way to the file's own mode while the lock is still held, so that no cleanup
// ever finds a marked file that is no longer staged.
Status FileReplacement::commit() {
  if (marked_ && ::fchmod(static_cast<int>(held_), static_cast<mode_t>(ownMode_)) != 0) {
    return systemFailure("rename " + target_, errno);
  }
  marked_ = false;
  if (::rename(staged_.c_str(), nativePath(target_).c_str()) != 0) return systemFailure("rename " + target_, errno);
  staged_.clear();
  ::close(static_cast<int>(std::exchange(held_, -1)));
  return {};
}

FileReplacement::~FileReplacement() {
  if (!staged_.empty()) ::unlink(staged_.c_str());
  if (held_ >= 0) ::close(static_cast<int>(held_));
}

namespace {

// Removes `name` in the folder `folder` when it is a leftover: marked, and its lock free. Looked
// at without opening first, so that nothing of the player's is opened (a device acts on an open);
// then opened without following a link, locked, and looked at again through the lock, and
// removed only while the name still leads to the file locked.
void removeIfLeftover(int folder, const char* name) {
  struct stat named{};
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !marked(named)) return;
  int descriptor = -1;
  do {
    descriptor = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return;
  struct stat locked{};
  if (::fstat(descriptor, &locked) == 0 && sameFile(locked, named) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
      ::fstat(descriptor, &locked) == 0 && marked(locked) &&
      ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(locked, named)) {
    ::unlinkat(folder, name, 0);
  }
  ::close(descriptor);
}

}  // namespace

// Read with the system's own calls, which cost a fraction of a listing that makes a path of each
// name.
void removeStagedFiles(const std::string& folder) {
  DIR* listing = ::opendir(nativePath(folder).c_str());
  if (listing == nullptr) return;
  const int descriptor = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '~' && isStagedFileName(entry->d_name)) removeIfLeftover(descriptor, entry->d_name);
  }
  ::closedir(listing);
}

}  // namespace zentaria
