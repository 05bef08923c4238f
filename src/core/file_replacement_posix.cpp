/*
 * Stages, commits and cleans up file replacements with POSIX calls. begin() looks at the target,
 * creates a staged file beside it and returns the open file together with the object that owns its
 * name. The caller writes and closes that file before commit() renames it over the target. Until
 * the rename succeeds staged_ stays set, so the destructor removes the file. removeStagedFiles()
 * clears leftovers by name.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_replacement.h"
#include "core/native_path.h"
#include "core/system_message.h"

namespace zentaria {
namespace {

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int descriptor = -1;
  do {
    descriptor = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

Result<FileReplacement::Begun> FileReplacement::begin(const std::string& target) {
  const std::filesystem::path native = nativePath(target);
  std::optional<FileIdentity> replaced;
  std::optional<mode_t> mode;
  // lstat looks at the name itself, so a link is seen as a link and not as what it leads to.
  if (struct stat status{}; ::lstat(native.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return systemFailure("open " + target, EISDIR);
    if (S_ISLNK(status.st_mode)) {
      // A link to nothing leaves `replaced` empty. `mode` stays unset for links, so the staged
      // file keeps its creation permissions.
      if (struct stat linked{}; ::stat(native.c_str(), &linked) == 0) replaced = identityOf(linked);
    } else if (S_ISREG(status.st_mode)) {
      // Opened for writing, as a write in place would be, so that what refuses that refuses this
      // too: a read-only file, a running executable ("Text file busy").
      const int existing = openRetrying(native.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
      if (existing < 0) return systemFailure("open " + target, errno);
      if (::fstat(existing, &status) == 0) {
        replaced = identityOf(status);
        mode = status.st_mode & 07777;
      }
      ::close(existing);
    } else {
      return fail("open " + target + ": not a regular file");
    }
  } else if (errno != ENOENT) {
    // ENOENT just means there is nothing to replace yet.
    return systemFailure("open " + target, errno);
  }

  for (int attempt = 1;; ++attempt) {
    std::filesystem::path staged = stagedPathIn(native.parent_path());
    // O_EXCL makes a taken name fail with EEXIST, which moves on to the next name; the 32nd such
    // failure is returned.
    const int descriptor = openRetrying(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST && attempt < attempts) continue;
      return systemFailure("open " + target, errno);
    }
    // From here on an early return also removes the staged file, through this object's destructor.
    FileReplacement replacement(std::move(staged), target, replaced);
    struct stat status{};
    // The umask may have cut the mode given at creation, so the old file's bits are set
    // explicitly.
    if ((mode && ::fchmod(descriptor, *mode) != 0) || ::fstat(descriptor, &status) != 0) {
      // Kept now because close() may overwrite errno.
      const int error = errno;
      ::close(descriptor);
      return systemFailure("open " + target, error);
    }
    return Begun{std::move(replacement), OpenFile(descriptor, target, identityOf(status))};
  }
}

Status FileReplacement::commit() {
  if (::rename(staged_.c_str(), nativePath(target_).c_str()) != 0) return systemFailure("rename " + target_, errno);
  // An empty name tells the destructor there is nothing left to remove.
  staged_.clear();
  return {};
}

// Read with the system's own calls, which cost a fraction of a listing that makes a path of each
// name.
void removeStagedFiles(const std::string& folder) {
  DIR* listing = ::opendir(nativePath(folder).c_str());
  if (listing == nullptr) return;
  const int descriptor = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] != '~' || !isStagedFileName(entry->d_name)) continue;
    struct stat status{};
    // Without following links, a link to a folder counts as a link and is unlinked, while a real
    // folder stays.
    if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode)) {
      ::unlinkat(descriptor, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

}  // namespace zentaria
