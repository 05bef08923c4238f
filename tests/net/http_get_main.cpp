// One GET with the launcher's HTTP client in a process of its own, so that a test can start it
// with variables in its environment that the libraries read when they start:
//   zentaria_http_get URL [--ca FILE] [--resolve HOST:PORT:ADDRESS]
// Prints "ok STATUS BODY" and exits 0, or prints "error MESSAGE" and exits 1.
#include <cstdio>
#include <string>

#include "net/http_client.h"

namespace {

// Keeps the response. (The test support library is not linked: its test servers start OpenSSL
// as the program starts, before the client could.)
struct Response final : zentaria::ResponseSink {
  long status = 0;
  std::string body;
  zentaria::Status begin(const zentaria::ResponseHead& head) override {
    status = head.status;
    return {};
  }
  zentaria::Status write(std::string_view bytes) override {
    body.append(bytes);
    return {};
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  zentaria::HttpClientOptions options;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--ca") {
      options.caFile = argv[i + 1];
    } else if (option == "--resolve") {
      options.resolve.emplace_back(argv[i + 1]);
    } else {
      return 2;
    }
  }
  zentaria::HttpClient client(options);
  Response response;
  const zentaria::Status result = client.get(argv[1], response);
  if (!result) {
    std::printf("error %s\n", result.error().message.c_str());
    return 1;
  }
  std::printf("ok %ld %s\n", response.status, response.body.c_str());
  return 0;
}
