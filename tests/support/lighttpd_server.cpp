/*
 * Writes a lighttpd configuration into the work folder and starts the server on a free port, from
 * which it then forms the base URL.
 */
#include "support/lighttpd_server.h"

#include <fstream>

#include "support/temp_dir.h"

namespace zentaria::test {

LighttpdServer::LighttpdServer(const std::filesystem::path& work, const std::string& root, int maxConnections,
                               std::chrono::seconds keepAliveIdle)
    : WebServer(work / "access.log") {
  const std::string at = work.string();
  const int port = startOnFreePort(
      process_,
      [&](int listening) {
        // The port is known only inside this callback, so the configuration is written here. The
        // temporary stream closes at the end of the statement, leaving the file complete before
        // the command is returned. A log line starts with the client's port, as in 40112 "GET /a
        // HTTP/1.1" 200 5, which shows the requests that shared a connection.
        std::ofstream(work / "lighttpd.conf") << "server.bind = \"127.0.0.1\"\n"
                                              << "server.port = " << listening << "\n"
                                              << "server.document-root = \"" << at << "/" << root << "\"\n"
                                              << "server.errorlog = \"" << at << "/error.log\"\n"
                                              << "server.max-connections = " << maxConnections << "\n"
                                              << "server.max-keep-alive-idle = " << keepAliveIdle.count() << "\n"
                                              << "server.modules = (\"mod_accesslog\")\n"
                                              << "accesslog.filename = \"" << at << "/access.log\"\n"
                                              << "accesslog.format = \"%{remote}p \\\"%r\\\" %s %b\"\n";
        // -D keeps lighttpd in the foreground, so the started process is the server itself.
        return std::vector<std::string>{"/usr/sbin/lighttpd", "-D", "-f", at + "/lighttpd.conf"};
      },
      work / "lighttpd.log", work / "error.log");
  base_ = "http://127.0.0.1:" + std::to_string(port);
}

}  // namespace zentaria::test
