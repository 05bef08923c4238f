#include "support/read_only.h"

#include <filesystem>
#include <fstream>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace zentaria::test {
namespace {

#ifdef __linux__
bool setImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}
#endif

}  // namespace

ReadOnlyFile::ReadOnlyFile(std::string path) : path_(std::move(path)) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, error);
  ok_ = !error;
#ifdef __linux__
  if (ok_ && ::geteuid() == 0) ok_ = immutable_ = setImmutable(path_, true);
#endif
  if (ok_) ok_ = !std::fstream(fs::path(path_), std::ios::in | std::ios::out | std::ios::binary).is_open();
}

ReadOnlyFile::~ReadOnlyFile() {
#ifdef __linux__
  if (immutable_) setImmutable(path_, false);
#endif
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, ignored);
}

}  // namespace zentaria::test
