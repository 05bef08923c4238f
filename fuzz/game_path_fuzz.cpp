// The path rule never lets a path out of the game folder: every accepted path, resolved
// lexically below a folder, stays inside it, and every refused one is absolute, has a drive
// prefix or a NUL byte, or climbs out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater/game_path.h"

namespace {

// Where `path` ends up relative to the folder, segment by segment: -1 once it has left it.
long finalDepth(std::string_view path) {
  long depth = 0;
  std::string segment;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (segment == "..") {
        if (--depth < 0) return -1;
      } else if (!segment.empty() && segment != ".") {
        ++depth;
      }
      segment.clear();
    } else {
      segment.push_back(path[i]);
    }
  }
  return depth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const bool accepted = zentaria::checkGamePath(path).has_value();
  const bool absolute = path.starts_with('/') || path.starts_with('\\');
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
  const bool nul = path.find('\0') != std::string_view::npos;
  const bool expected = !absolute && !drive && !nul && finalDepth(path) >= 0;
  if (accepted != expected) std::abort();
  return 0;
}
