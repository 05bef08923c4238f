#include <filesystem>

#include "fake_game_platform.h"

namespace zentaria::test {

std::vector<std::string> programArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::string describeStream(int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

std::string ownPath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

void useBinaryOutput() {}

std::string consoleWindowLine() { return {}; }

}  // namespace zentaria::test
