#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/web_server.h"

namespace zentaria::test {

// lighttpd, the build machine's, serving the folder `work`/`root` on 127.0.0.1 at a free port.
// It serves at most `maxConnections` connections at once (server.max-connections): beyond them
// it stops accepting, and later connections wait in its listen queue until one of those closes.
// It closes a kept connection idle for `keepAliveIdle` (server.max-keep-alive-idle). Its
// configuration and its logs (error.log, access.log, and lighttpd.log, its output) are in
// `work`. Throws std::runtime_error when lighttpd does not start.
class LighttpdServer final : public WebServer {
 public:
  LighttpdServer(const std::filesystem::path& work, const std::string& root, int maxConnections,
                 std::chrono::seconds keepAliveIdle);

  void stop() override { process_.reset(); }

 private:
  std::optional<ServerProcess> process_;
};

}  // namespace zentaria::test
