#include "updater/game_path.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/ascii.h"
#include "core/file_replacement.h"
#include "settings/launcher_settings.h"
#include "updater/sync_messages.h"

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

// Why Windows cannot hold `segment` as a file or folder name; empty when it can.
std::string_view unportableName(std::string_view segment) {
  if (isDeviceName(segment)) return "a device name";
  if (segment.back() == '.' || segment.back() == ' ') return "a trailing '.' or ' ', which Windows strips";
  for (const char c : segment) {
    if (c == ':') return "a ':' (a drive or an alternate data stream)";
    if (static_cast<unsigned char>(c) < 0x20) return "a control character";
    if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) return "one of < > \" | ? *";
  }
  return {};
}

// Whether a file at `normal` (a normalised path) in the game folder may be the launcher's settings
// file: its name in any letter case, or a Windows short (8.3) name that an INI file in the folder
// may have, such as LAUNCH~1.INI.
bool namesSettingsFile(std::string_view normal) {
  if (normal.find('/') != std::string_view::npos) return false;
  if (equalsIgnoringAsciiCase(normal, settingsFile)) return true;
  const std::size_t dot = normal.rfind('.');
  if (dot == std::string_view::npos || !equalsIgnoringAsciiCase(normal.substr(dot), ".ini")) return false;
  const std::string_view base = normal.substr(0, dot);
  const std::size_t tilde = base.rfind('~');
  return base.size() <= 8 && tilde != std::string_view::npos && tilde > 0 && tilde + 1 < base.size() &&
         base.find_first_not_of("0123456789", tilde + 1) == std::string_view::npos;
}

// The path normalised (see checkGamePath), or why it is refused.
struct CheckedPath {
  std::string normal;
  std::string refusal;  // empty when accepted
};

CheckedPath check(std::string_view path) {
  if (path.starts_with('/') || path.starts_with('\\')) return {{}, "a leading separator: not relative"};

  std::vector<std::string_view> kept;
  bool namesFolder = false;  // the last segment is empty, "." or ".."
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    namesFolder = segment.empty() || segment == "." || segment == "..";
    if (segment == "..") {
      if (kept.empty()) return {{}, "a \"..\" that climbs above the game folder"};
      kept.pop_back();
    } else if (!namesFolder) {
      if (start == 0 && segment.size() >= 2 && segment[1] == ':' && lowerAscii(segment[0]) >= 'a' &&
          lowerAscii(segment[0]) <= 'z') {
        return {{}, "a drive prefix: not relative"};
      }
      if (const std::string_view why = unportableName(segment); !why.empty()) {
        std::string refusal = "\"";
        refusal.append(segment).append("\" is a name Windows cannot hold: ").append(why);
        return {{}, std::move(refusal)};
      }
      kept.push_back(segment);
    }
    start = end + 1;
  }

  if (kept.empty()) return {".", {}};
  std::string normal;
  for (const std::string_view segment : kept) normal.append(segment).push_back('/');
  if (!namesFolder) normal.pop_back();
  if (namesSettingsFile(normal)) return {{}, "the launcher's settings file, which a sync never writes"};
  if (!namesFolder && isStagedFileName(kept.back())) {
    return {{}, "a name the launcher gives a download in progress"};
  }
  return {std::move(normal), {}};
}

}  // namespace

Result<std::string> checkGamePath(std::string_view path) {
  CheckedPath checked = check(path);
  if (!checked.refusal.empty()) return fail(sync_messages::pathRefused(path));
  return std::move(checked.normal);
}

std::string gamePathRefusal(std::string_view path) { return check(path).refusal; }

}  // namespace zentaria
