/*
 * Makes certificates, then runs NginxServer with TLS and HTTP/2 switched on through its extra
 * configuration lines.
 */
#include "support/nginx_http2_server.h"

#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace zentaria::test {

NginxHttp2Server::NginxHttp2Server(const std::filesystem::path& work, const std::string& root, int maxConcurrentStreams)
    : WebServer(work / "access.log") {
  std::filesystem::create_directories(work / "tls");
  // The certificates must exist before nginx starts, because it loads them while reading its
  // configuration.
  const TestCertificates certificates = makeTestCertificates((work / "tls").string(), "localhost", "127.0.0.1");
  caFile_ = certificates.caFile;
  // The log format puts the client's port first, then request, status and body bytes, the same
  // order LighttpdServer logs.
  nginx_.emplace(work, root,
                 "  log_format test '$remote_port \"$request\" $status $body_bytes_sent';\n"
                 "  access_log {WORK}/access.log test;\n"
                 "  http2_max_concurrent_streams " +
                     std::to_string(maxConcurrentStreams) + ";\n  keepalive_timeout 75s;\n",
                 "    ssl_certificate {WORK}/tls/server.pem;\n    ssl_certificate_key {WORK}/tls/server.key;\n",
                 "ssl http2");
  // Built from the port, since NginxServer's own base() begins with http.
  base_ = "https://127.0.0.1:" + std::to_string(nginx_->port());
}

}  // namespace zentaria::test
