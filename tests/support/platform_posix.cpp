#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "support/platform.h"

namespace zentaria::test {

bool acceptQueueFull(asio::ip::tcp::acceptor& listener) {
  // For a listening socket Linux reports the connections waiting in the queue as "unacked" and
  // the queue's size as "sacked"; it is full once the first passes the second.
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(listener.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  return info.tcpi_unacked > info.tcpi_sacked;
}

const char* const programSuffix = "";

const char pathListSeparator = ':';

void endProcess(long id) { ::kill(static_cast<pid_t>(id), SIGKILL); }

bool endedByForce(int status) { return status == 128 + SIGKILL; }

void putStandInToolsFirst(const std::string&) {}

bool forbidOpeningFiles(bool forbidden) {
  static rlimit before{};
  if (forbidden) {
    if (::getrlimit(RLIMIT_NOFILE, &before) != 0) return false;
    rlimit none = before;
    none.rlim_cur = 0;
    return ::setrlimit(RLIMIT_NOFILE, &none) == 0;
  }
  return ::setrlimit(RLIMIT_NOFILE, &before) == 0;
}

std::string buildMachinePath(const std::filesystem::path& path) { return path.string(); }

std::string fileNotFoundMessage() { return std::strerror(ENOENT); }

std::string folderNotFoundMessage() { return std::strerror(ENOENT); }

const char* const nullDeviceName = "/dev/null";

}  // namespace zentaria::test
