// The path rule against a model of its own: std::filesystem's lexical normalisation under a
// made-up root says whether a path stays inside the game folder and where it lands, a regular
// expression per segment says whether Windows can hold the name, two more whether it lands on
// the settings file and one whether it names a download's staged file. Every accepted path must
// stay inside, have only such names, land on neither, and come back as its lexically normal form;
// every refused one must break one of these.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>

#include "updater/game_path.h"

namespace {

namespace fs = std::filesystem;

bool windowsCanHold(const std::string& name) {
  static const std::regex device(R"(((con|prn|aux|nul)|(com|lpt)([0-9]|\xC2[\xB9\xB2\xB3]))(\..*)?)",
                                 std::regex::icase | std::regex::optimize);
  static const std::regex reserved(R"([\x00-\x1F:<>"|?*]|[. ]$)", std::regex::optimize);
  return !std::regex_match(name, device) && !std::regex_search(name, reserved);
}

// Whether `normal` is the settings file, or a Windows short name that may stand for it.
bool namesSettingsFile(const std::string& normal) {
  static const std::regex settings(R"(launcher\.ini)", std::regex::icase | std::regex::optimize);
  static const std::regex shortName(R"(([^/]+~[0-9]+)\.ini)", std::regex::icase | std::regex::optimize);
  std::smatch parts;
  return std::regex_match(normal, settings) || (std::regex_match(normal, parts, shortName) && parts[1].length() <= 8);
}

// Whether `normal` names, as its last segment, a file a download in progress writes.
bool namesStagedFile(const std::string& normal) {
  static const std::regex staged(R"((.*/)?~zt[0-9a-f]{5}\.tmp)", std::regex::icase | std::regex::optimize);
  return std::regex_match(normal, staged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto accepted = zentaria::checkGamePath(path);

  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  bool names = !slashed.starts_with('/');
  for (std::size_t start = 0; names && start <= slashed.size();) {
    std::size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    const std::string segment = slashed.substr(start, end - start);
    if (!segment.empty() && segment != "." && segment != "..") names = windowsCanHold(segment);
    start = end + 1;
  }
  // A root whose name no accepted path can spell ('|' is refused), so that a path that climbs out
  // cannot come back into it by name and pass for one that stayed inside.
  const fs::path root("/made-up/ga|me");
  const std::string inside = (root / slashed).lexically_normal().generic_string();
  const bool staysInside = inside == root.generic_string() || inside.starts_with(root.generic_string() + "/");
  const std::string normal = fs::path(slashed).lexically_normal().generic_string();
  if (accepted.has_value() != (names && staysInside && !namesSettingsFile(normal) && !namesStagedFile(normal)))
    std::abort();
  if (accepted.has_value() && *accepted != (normal.empty() ? "." : normal)) std::abort();
  return 0;
}
