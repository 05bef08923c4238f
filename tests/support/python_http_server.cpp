#include "support/python_http_server.h"

#include <fstream>
#include <regex>

#include "support/temp_dir.h"

namespace zentaria::test {
namespace {

// What both print once they listen: the module its own line, the script the same.
const std::regex kListening("Serving HTTP on 127\\.0\\.0\\.1 port ([0-9]+) ");

constexpr const char* kSingleThreadScript = R"(# The standard library's HTTP server on one thread.
import functools
import http.server
import sys

handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
print("Serving HTTP on 127.0.0.1 port %d " % server.server_address[1], flush=True)
server.serve_forever()
)";

}  // namespace

PythonHttpServer::PythonHttpServer(const std::filesystem::path& work, const std::string& root, Kind kind)
    : WebServer(work / "python.log") {
  const std::string folder = (work / root).string();
  std::vector<std::string> argv{"/usr/bin/python3", "-u"};
  if (kind == Kind::SingleThread) {
    std::ofstream(work / "single_thread_server.py") << kSingleThreadScript;
    argv.insert(argv.end(), {(work / "single_thread_server.py").string(), folder});
  } else {
    argv.insert(argv.end(), {"-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
  }
  std::string port;
  process_.emplace(argv, accessLog().string(), [&] {
    const std::string output = readFile(accessLog());
    std::smatch listening;
    if (std::regex_search(output, listening, kListening)) port = listening[1].str();
    return !port.empty();
  });
  base_ = "http://127.0.0.1:" + port;
}

}  // namespace zentaria::test
