// A stand-in game client for the process tests. Copies of it run under the game's image names.
//   fake_game --print-args ARG...   prints each argument on its own line and exits
//   fake_game --print-path          prints the path of its own program file and exits
//   fake_game --print-handles [HANDLE...]
//                                   prints what it inherited besides its standard streams, one
//                                   line each (see inheritedHandles), and exits
//   fake_game --exit-immediately STATUS
//                                   writes a line it leaves in the stream's buffer, registers an
//                                   exit handler that would write another, and leaves with
//                                   exitImmediately(STATUS) while a thread of its own still runs
// Otherwise it runs until it is killed, until the file named by ZENTARIA_FAKE_RELEASE appears, or
// for at most 120 s, so that nothing a test started outlives it for long. On start it writes its
// arguments, one per line, to the file named by ZENTARIA_FAKE_ARGS, and where its standard
// streams lead, its working directory (and on Windows whether it has a console window) to
// ZENTARIA_FAKE_STDIO. ZENTARIA_FAKE_EXIT makes it end at once, with status 3.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "core/environment.h"
#include "core/immediate_exit.h"
#include "core/native_path.h"
#include "fake_game_platform.h"

int main(int argc, char** argv) {
  using namespace zentaria::test;
  const std::vector<std::string> arguments = programArguments(argc, argv);
  useBinaryOutput();
  if (!arguments.empty() && arguments[0] == "--print-args") {
    for (std::size_t i = 1; i < arguments.size(); ++i) std::printf("%s\n", arguments[i].c_str());
    return 0;
  }
  if (!arguments.empty() && arguments[0] == "--print-path") {
    std::printf("%s\n", ownPath().c_str());
    return 0;
  }
  if (!arguments.empty() && arguments[0] == "--print-handles") {
    for (const std::string& line : inheritedHandles({arguments.begin() + 1, arguments.end()})) {
      std::printf("%s\n", line.c_str());
    }
    return 0;
  }
  if (arguments.size() == 2 && arguments[0] == "--exit-immediately") {
    std::printf("written before the exit\n");  // a pipe's stream is fully buffered: still held
    std::atexit([] { std::printf("an exit handler ran\n"); });
    static std::promise<void> never;  // never kept: the thread waits until the process ends
    std::thread([] { never.get_future().wait(); }).detach();
    zentaria::exitImmediately(std::stoi(arguments[1]));
  }
  using zentaria::environmentVariable;
  using zentaria::nativePath;
  if (const auto file = environmentVariable("ZENTARIA_FAKE_ARGS")) {
    std::ofstream out(nativePath(*file), std::ios::binary);
    for (const std::string& argument : arguments) out << argument << '\n';
  }
  if (const auto file = environmentVariable("ZENTARIA_FAKE_STDIO")) {
    std::ofstream out(nativePath(*file), std::ios::binary);
    for (int fd = 0; fd <= 2; ++fd) out << describeStream(fd) << '\n';
    const std::u8string cwd = std::filesystem::current_path().u8string();
    out << std::string(cwd.begin(), cwd.end()) << '\n';
    if (const std::string console = consoleWindowLine(); !console.empty()) out << console << '\n';
  }
  if (environmentVariable("ZENTARIA_FAKE_EXIT")) return 3;

  const auto release = environmentVariable("ZENTARIA_FAKE_RELEASE");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until) {
    if (std::error_code error; release && std::filesystem::exists(nativePath(*release), error)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}
