#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/web_server.h"

namespace zentaria::test {

// Apache httpd, the build machine's, with its prefork MPM: `workers` processes, neither more nor
// fewer, each serving one connection at a time (StartServers, MinSpareServers, MaxSpareServers,
// ServerLimit and MaxRequestWorkers all `workers`), serving the folder `work`/`root` on 127.0.0.1
// at a free port. A connection waits in the listen queue until a worker is free; a worker keeps
// its connection while it stays idle for less than `keepAliveTimeout` (KeepAliveTimeout). Its
// configuration and its logs (error.log, access.log, and httpd.log, its output) are in `work`.
//
// Apache serves nothing as root: started by root (as CI may run the tests), it keeps its main
// process as root and its workers run as nobody, the way a system's Apache runs as its own
// account; so `work` and everything under `root` are made readable by all. Started by anyone
// else, every process is that user's. Apache runs in a session of its own (its prefork MPM ends by
// signalling its whole process group), so a test ended by a signal from outside leaves it running.
// Throws std::runtime_error when Apache does not start.
class ApacheServer final : public WebServer {
 public:
  ApacheServer(const std::filesystem::path& work, const std::string& root, int workers,
               std::chrono::seconds keepAliveTimeout);

  void stop() override { process_.reset(); }

 private:
  std::optional<ServerProcess> process_;
};

}  // namespace zentaria::test
