#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/server_process.h"

namespace zentaria::test {

// nginx, the build machine's, serving the folder `work`/`root` on 127.0.0.1 at a free port until
// the object goes away. Its configuration, its error.log and its temporary files are in `work`;
// it keeps no access log unless `httpLines` asks for one. `httpLines` go into the configuration's
// http block and `serverLines` into its server block, as written, with "{WORK}" standing for
// `work` as nginx names it; `listenOptions` follow the address in its listen line ("ssl").
// Throws std::runtime_error when nginx does not start.
class NginxServer {
 public:
  NginxServer(const std::filesystem::path& work, const std::string& root, const std::string& httpLines = "",
              const std::string& serverLines = "", const std::string& listenOptions = "");

  // "http://127.0.0.1:PORT", with no slash after it.
  const std::string& base() const { return base_; }
  int port() const { return port_; }

 private:
  // Starts nginx on `port`; false when it ended at start.
  bool start(const std::filesystem::path& work, const std::string& root, const std::string& httpLines,
             const std::string& serverLines, const std::string& listenOptions, int port);

  std::string base_;
  int port_ = 0;
  std::optional<ServerProcess> process_;
};

}  // namespace zentaria::test
