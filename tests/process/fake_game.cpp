// A stand-in game client for the process tests. Copies of it run under the game's image names.
//   fake_game --print-args ARG...   prints each argument on its own line and exits
// Otherwise it runs until it is killed, until the file named by ZENTARIA_FAKE_RELEASE appears, or
// for at most 120 s, so that nothing a test started outlives it for long. On start it writes its
// arguments, one per line, to the file named by ZENTARIA_FAKE_ARGS, and where its standard
// streams lead to ZENTARIA_FAKE_STDIO. ZENTARIA_FAKE_EXIT makes it end at once.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--print-args") {
    for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
  }
  if (const char* file = std::getenv("ZENTARIA_FAKE_ARGS")) {
    std::ofstream out(file);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  }
  if (const char* file = std::getenv("ZENTARIA_FAKE_STDIO")) {
    std::ofstream out(file);
    for (int fd = 0; fd <= 2; ++fd) {
      std::error_code error;
      out << std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string() << '\n';
    }
    out << std::filesystem::current_path().string() << '\n';
  }
  if (std::getenv("ZENTARIA_FAKE_EXIT") != nullptr) return 3;

  const char* release = std::getenv("ZENTARIA_FAKE_RELEASE");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until) {
    if (release != nullptr && std::filesystem::exists(release)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}
