/*
 * Answers the fake game's questions about its own process from the links under /proc/self, which
 * lead to its open descriptors and its program file. Failures become text or an empty string, so
 * the tests see them in the output.
 */
#include <dirent.h>

#include <cstdlib>
#include <filesystem>

#include "fake_game_platform.h"

namespace zentaria::test {

// Needs argc to be at least 1, since the range starts after the program's name.
std::vector<std::string> programArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

std::string describeStream(int fd) {
  std::error_code error;
  // A closed descriptor has no link, so the result is then empty and nothing is thrown.
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

std::string ownPath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::vector<std::string> inheritedHandles(const std::vector<std::string>&) {
  std::vector<std::string> open;
  DIR* listing = ::opendir("/proc/self/fd");
  // An empty list would look like a process that inherited nothing, so the failure is returned as
  // a line.
  if (listing == nullptr) return {"cannot list /proc/self/fd"};
  while (const dirent* entry = ::readdir(listing)) {
    const int descriptor = std::atoi(entry->d_name);
    // Skips "." and ".." and the descriptor that reading this folder itself opened.
    if (entry->d_name[0] == '.' || descriptor <= 2 || descriptor == ::dirfd(listing)) continue;
    open.push_back(std::to_string(descriptor) + " -> " + describeStream(descriptor));
  }
  ::closedir(listing);
  return open;
}

void useBinaryOutput() {}

// The caller leaves out the line when it is empty.
std::string consoleWindowLine() { return {}; }

}  // namespace zentaria::test
