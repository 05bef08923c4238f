/*
 * Writes an nginx configuration into the work folder and runs nginx on it as a child process. The
 * constructor picks a free port, lets start() write the file and launch the server, and on failure
 * reads error.log to decide whether another port is worth trying. The address is set before the
 * launch, and process_ then owns the running server.
 */
#include "support/nginx_server.h"

#include <fstream>
#include <stdexcept>

#include "support/loopback.h"
#include "support/platform.h"
#include "support/temp_dir.h"

namespace zentaria::test {
namespace {

std::string withWork(std::string lines, const std::string& work) {
  // Each pass replaces one placeholder, 6 being its length, until none is left.
  for (std::size_t at; (at = lines.find("{WORK}")) != std::string::npos;) lines.replace(at, 6, work);
  return lines;
}

}  // namespace

NginxServer::NginxServer(const std::filesystem::path& work, const std::string& root, const std::string& httpLines,
                         const std::string& serverLines, const std::string& listenOptions) {
  // A free port is chosen before nginx binds it, so another program may take it first: then
  // nginx cannot listen, and it is tried again on another port.
  for (int attempt = 1;; ++attempt) {
    if (start(work, root, httpLines, serverLines, listenOptions, closedPort())) return;
    const std::string errors = readFile(work / "error.log");
    // Only a taken port is worth a retry, and the fifth failure is final; any other error, a bad
    // directive say, would come back on each port.
    if (attempt == 5 || errors.find("Address already in use") == std::string::npos) {
      throw std::runtime_error("nginx did not start: " + errors);
    }
  }
}

bool NginxServer::start(const std::filesystem::path& work, const std::string& root, const std::string& httpLines,
                        const std::string& serverLines, const std::string& listenOptions, int port) {
  base_ = "http://127.0.0.1:" + std::to_string(port);
  port_ = port;
  // nginx is the build machine's, and so are the paths it is given.
  const std::filesystem::path conf = work / "nginx.conf";
  const std::string at = buildMachinePath(work);
  // With no daemon and no master, nginx stays the very process that was spawned, so the id
  // ServerProcess holds is the server's own. The stream is a temporary, so the file is closed
  // before nginx reads it.
  std::ofstream(conf) << "daemon off;\nmaster_process off;\nerror_log " << at << "/error.log;\npid " << at
                      << "/nginx.pid;\nevents {}\nhttp {\n"
                      << (httpLines.find("access_log") == std::string::npos ? "  access_log off;\n" : "")
                      << "  client_body_temp_path " << at << "/tmp;\n  default_type application/octet-stream;\n"
                      << withWork(httpLines, at) << "  server {\n    listen 127.0.0.1:" << port
                      << (listenOptions.empty() ? "" : " " + listenOptions) << ";\n    root " << at << "/" << root
                      << ";\n"
                      << withWork(serverLines, at) << "  }\n}\n";
  try {
    process_.emplace(
        std::vector<std::string>{"/usr/sbin/nginx", "-p", at, "-c", buildMachinePath(conf), "-e", at + "/error.log"},
        (work / "nginx.log").string(), port);
    // Reached once the port accepts connections. A server that keeps running without becoming
    // ready throws a plain runtime_error, which passes through to the caller.
    return true;
  } catch (const ServerEndedAtStart&) {
    process_.reset();
    return false;
  }
}

}  // namespace zentaria::test
