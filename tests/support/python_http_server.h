#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/web_server.h"

namespace zentaria::test {

// Python's http.server, the build machine's Python 3, serving the folder `work`/`root` on
// 127.0.0.1 at a port it binds itself, as its standard library gives it: HTTP/1.0, a connection
// for each request, a listen queue of 5 (socketserver's request_queue_size).
//  - SingleThread: an HTTPServer with SimpleHTTPRequestHandler, from a script of the test's own
//    in `work`: one thread, so one connection at a time, the next ones waiting until the answer
//    being sent is whole;
//  - Module: `python3 -m http.server` itself, a thread for each connection.
// Its output, where it logs every request, is `work`/python.log. Throws std::runtime_error when
// it does not start.
class PythonHttpServer final : public WebServer {
 public:
  enum class Kind { SingleThread, Module };

  PythonHttpServer(const std::filesystem::path& work, const std::string& root, Kind kind);

  void stop() override { process_.reset(); }

 private:
  std::optional<ServerProcess> process_;
};

}  // namespace zentaria::test
