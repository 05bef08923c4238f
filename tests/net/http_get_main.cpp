// One GET with the launcher's HTTP client in a process of its own, so that a test can start it
// with variables in its environment that the libraries read when they start:
//   zentaria_http_get URL [--ca FILE] [--resolve HOST:PORT:ADDRESS]
// Prints "ok STATUS BODY" and exits 0, or prints "error MESSAGE" and exits 1.
#include <cstdio>
#include <string>

#include "net/http_client.h"
#include "support/recording_sinks.h"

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
  zentaria::test::RecordingResponse response;
  const zentaria::Status result = client.get(argv[1], response);
  if (!result) {
    std::printf("error %s\n", result.error().message.c_str());
    return 1;
  }
  std::printf("ok %ld %s\n", response.head->status, response.body.c_str());
  return 0;
}
