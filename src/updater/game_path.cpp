#include "updater/game_path.h"

#include <string>

namespace zentaria {

Status checkGamePath(std::string_view path) {
  const auto refused = [path] { return fail("dosya yolu reddedildi: " + std::string(path)); };
  const bool drivePrefix = path.size() >= 2 && path[1] == ':' &&
                           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drivePrefix || path.starts_with('/') || path.starts_with('\\') || path.find('\0') != std::string_view::npos) {
    return refused();
  }

  long depth = 0;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (--depth < 0) return refused();
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace zentaria
