#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/server_process.h"

namespace zentaria::test {

// One request as a web server logged it.
struct LoggedRequest {
  std::string target;  // as the request line has it: the path and any query
  int status = 0;
  // The client's port, which tells its connections apart; 0 where the server does not log it
  // (Python's http.server, whose every request comes on a connection of its own).
  int clientPort = 0;
};

// A web server program of the build machine that a test started on 127.0.0.1, serving a folder
// of the test's own until the object goes away (its own process, ended by its id: see
// ServerProcess).
class WebServer {
 public:
  virtual ~WebServer() = default;
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // "http://127.0.0.1:PORT" ("https://" for one speaking TLS), with no slash after it.
  const std::string& base() const { return base_; }

  // What the server has logged, in its order: a request is logged once its answer has been sent
  // (by Python's http.server once it begins). A server still running may not have written all of
  // it yet (lighttpd writes its log once a second); one stopped has.
  std::vector<LoggedRequest> requests() const;

  // Ends the server now (the destructor does otherwise). Its log stays.
  virtual void stop() = 0;

 protected:
  // A server that logs its requests to `accessLog` (see parseAccessLog).
  explicit WebServer(std::filesystem::path accessLog) : accessLog_(std::move(accessLog)) {}

  const std::filesystem::path& accessLog() const { return accessLog_; }

  std::string base_;  // set once the server runs

 private:
  std::filesystem::path accessLog_;
};

// The requests in `log`, lines as the servers here log them: the client's port where the server
// logs it, anything without a quote, the request line in quotes, the status ("41234 "GET /a
// HTTP/1.1" 200 ...", or Python's "127.0.0.1 - - [date] "GET /a HTTP/1.0" 200 -"). Lines of
// another shape (a server's notes, a request line that is no request) are passed over.
std::vector<LoggedRequest> parseAccessLog(const std::string& log);

// Starts a server program on a port of 127.0.0.1 on which nothing listens into `process`:
// `configure(port)` writes the program's configuration for that port and gives its command line;
// `logFile` takes the program's output. A free port is chosen before the program binds it, so
// another program may take it first: the program is then started again on another, up to five
// times, when its output or `errorLog` says the address was in use. Returns the port; throws
// std::runtime_error with the logs when the program does not start.
int startOnFreePort(std::optional<ServerProcess>& process,
                    const std::function<std::vector<std::string>(int port)>& configure,
                    const std::filesystem::path& logFile, const std::filesystem::path& errorLog);

}  // namespace zentaria::test
