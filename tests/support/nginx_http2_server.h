#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/nginx_server.h"
#include "support/web_server.h"

namespace zentaria::test {

// nginx (see NginxServer) speaking TLS, and HTTP/2 to a client that offers it, with certificates
// made for it in `work` (see makeTestCertificates: the server's names 127.0.0.1 and localhost),
// serving the folder `work`/`root` on 127.0.0.1 at a free port. It takes at most
// `maxConcurrentStreams` requests at once on a connection (http2_max_concurrent_streams) and keeps
// an idle connection 75 s (keepalive_timeout). Its logs (error.log, access.log) are in `work`.
// Throws std::runtime_error when nginx does not start.
class NginxHttp2Server final : public WebServer {
 public:
  NginxHttp2Server(const std::filesystem::path& work, const std::string& root, int maxConcurrentStreams);

  void stop() override { nginx_.reset(); }

  // The PEM file of the authority that signed the server's certificate, for HttpClientOptions.
  const std::string& caFile() const { return caFile_; }

 private:
  std::string caFile_;
  std::optional<NginxServer> nginx_;
};

}  // namespace zentaria::test
