#include "updater/game_path.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/ascii.h"

namespace zentaria {
namespace {

// Whether `segment`, before its first '.', is a name Windows gives to a device.
bool isDeviceName(std::string_view segment) {
  const std::string_view base = segment.substr(0, segment.find('.'));
  for (const std::string_view device : {"con", "prn", "aux", "nul"}) {
    if (equalsIgnoringAsciiCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view prefix = base.substr(0, 3);
  if (!equalsIgnoringAsciiCase(prefix, "com") && !equalsIgnoringAsciiCase(prefix, "lpt")) return false;
  const std::string_view number = base.substr(3);
  static constexpr std::array<std::string_view, 3> superscripts{"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
         std::find(superscripts.begin(), superscripts.end(), number) != superscripts.end();
}

// Whether Windows can hold `segment` as a file or folder name.
bool isPortableName(std::string_view segment) {
  if (segment.back() == '.' || segment.back() == ' ' || isDeviceName(segment)) return false;
  for (const char c : segment) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view(":<>\"|?*").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

Result<std::string> checkGamePath(std::string_view path) {
  const auto refused = [path] { return fail("dosya yolu reddedildi: " + std::string(path)); };
  if (path.starts_with('/') || path.starts_with('\\')) return refused();

  std::vector<std::string_view> kept;
  bool namesFolder = false;  // the last segment is empty, "." or ".."
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    namesFolder = segment.empty() || segment == "." || segment == "..";
    if (segment == "..") {
      if (kept.empty()) return refused();
      kept.pop_back();
    } else if (!namesFolder) {
      if (!isPortableName(segment)) return refused();  // a drive prefix has a ':' in its first segment
      kept.push_back(segment);
    }
    start = end + 1;
  }

  if (kept.empty()) return std::string(".");
  std::string normal;
  for (const std::string_view segment : kept) normal.append(segment).push_back('/');
  if (!namesFolder) normal.pop_back();
  return normal;
}

}  // namespace zentaria
