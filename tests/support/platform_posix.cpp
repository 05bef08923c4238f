/*
 * The POSIX side of the test support: each function answers through a system call or a fixed value
 * where Windows needs another way. Most keep no state; forbidOpeningFiles() is the exception,
 * remembering the limit it lowered between its two calls. The immutable flag is set and cleared
 * through one helper.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/environment.h"
#include "support/platform.h"

namespace zentaria::test {

bool acceptQueueFull(asio::ip::tcp::acceptor& listener) {
  // For a listening socket Linux reports the connections waiting in the queue as "unacked" and
  // the queue's size as "sacked"; it is full once the first passes the second.
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(listener.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  // A queue of size 0 still takes one connection: 0 > 0 is not full, 1 > 0 is.
  return info.tcpi_unacked > info.tcpi_sacked;
}

const char* const programSuffix = "";

const char pathListSeparator = ':';

void endProcess(long id) { ::kill(static_cast<pid_t>(id), SIGKILL); }

// SIGKILL is 9, so the status looked for is 137.
bool endedByForce(int status) { return status == 128 + SIGKILL; }

void putStandInToolsFirst(const std::string&) {}

const bool keepsPermissionBits = true;

const bool siteOpenerOnPath = true;

void chooseWidgetPlatform() { setEnvironmentVariable("QT_QPA_PLATFORM", "offscreen"); }

namespace {

bool setImmutable(const std::string& path, bool on) {
  // Read-only is enough for the ioctls, and a file already immutable could not be opened for
  // writing when the flag is to be cleared.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // Only this bit changes; the file's other flags are written back as read.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

Immutable makeImmutableIfNeeded(const std::string& path) {
  if (::geteuid() != 0) return Immutable::NotNeeded;
  return setImmutable(path, true) ? Immutable::Set : Immutable::Failed;
}

void clearImmutable(const std::string& path) { setImmutable(path, false); }

bool forbidOpeningFiles(bool forbidden) {
  // Static, so that the lifting call finds what the forbidding call saved; forbidding must
  // therefore come first.
  static rlimit before{};
  if (forbidden) {
    if (::getrlimit(RLIMIT_NOFILE, &before) != 0) return false;
    rlimit none = before;
    // Only the soft limit drops: the untouched hard limit lets an ordinary process raise it again.
    // Files already open stay usable.
    none.rlim_cur = 0;
    return ::setrlimit(RLIMIT_NOFILE, &none) == 0;
  }
  return ::setrlimit(RLIMIT_NOFILE, &before) == 0;
}

std::string buildMachinePath(const std::filesystem::path& path) { return path.string(); }

std::string fileNotFoundMessage() { return std::strerror(ENOENT); }

// POSIX gives a missing folder the same error as a missing file.
std::string folderNotFoundMessage() { return std::strerror(ENOENT); }

const char* const nullDeviceName = "/dev/null";

}  // namespace zentaria::test
