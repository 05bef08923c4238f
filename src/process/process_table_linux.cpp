/*
 * Lists processes by walking the numeric directories of /proc, taking name and state from the stat
 * file and then preferring the name from the exe link. If /proc cannot be opened, the list is
 * empty.
 */
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "process/process_table.h"

namespace zentaria {
namespace {

// The command name and the state letter from /proc/PID/stat: "PID (NAME) S ...". The name may
// itself hold parentheses and blanks, so it runs to the last ')'.
bool readStat(const std::string& directory, std::string& name, char& state) {
  std::ifstream in(directory + "/stat");
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  // The state letter sits two past the last ')'. In "7 (a) b) S 1" that is index 7, so the name is
  // "a) b" and the state is index 9, 'S'.
  if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= text.size()) return false;
  name = text.substr(open + 1, close - open - 1);
  state = text[close + 2];
  return true;
}

}  // namespace

std::vector<ProcessImage> listProcesses() {
  std::vector<ProcessImage> list;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return list;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    // Skips entries that are not wholly a number, such as "self".
    if (end == entry->d_name || *end != '\0') continue;

    const std::string directory = std::string("/proc/") + entry->d_name;
    std::string name;
    char state = '?';
    // A process that ended since readdir has no readable stat file and is skipped as well.
    if (!readStat(directory, name, state) || state == 'Z' || state == 'X') continue;

    char target[4096];
    const ssize_t length = ::readlink((directory + "/exe").c_str(), target, sizeof target - 1);
    if (length > 0) {
      std::string executable(target, static_cast<std::size_t>(length));
      constexpr std::string_view deleted = " (deleted)";
      // Linux appends this to the link once the executable's file has been removed; left in, it
      // would spoil the name comparison.
      if (executable.ends_with(deleted)) executable.resize(executable.size() - deleted.size());
      name = executable.substr(executable.rfind('/') + 1);
    }
    list.push_back(ProcessImage{id, std::move(name)});
  }
  ::closedir(proc);
  return list;
}

}  // namespace zentaria
