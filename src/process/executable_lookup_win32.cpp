/*
 * The Windows lookup rules: strips quotes from PATH entries and builds the file names to try from
 * the extension list, in its order.
 */
#include "core/ascii.h"
#include "process/executable_lookup_rules.h"

namespace zentaria::lookup {

const char pathListSeparator = ';';

std::string_view unquotedEntry(std::string_view entry) {
  if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') return entry.substr(1, entry.size() - 2);
  return entry;
}

std::vector<std::string> candidateNames(std::string_view name, std::string_view pathExt) {
  if (pathExt.empty()) pathExt = ".COM;.EXE;.BAT;.CMD";
  const std::string lowerName = lowerAscii(name);
  bool hasListedExtension = false;
  std::vector<std::string> names;
  for (std::string_view extension : split(pathExt, ';')) {
    if (extension.empty()) continue;
    if (lowerName.ends_with(lowerAscii(extension))) hasListedExtension = true;
    names.push_back(std::string(name) + std::string(extension));
  }
  // With the default list, "tool.exe" gives "tool.exe", "tool.exe.COM", "tool.exe.EXE" and so on,
  // while "tool" gives only the four extended names.
  if (hasListedExtension) names.insert(names.begin(), std::string(name));
  return names;
}

bool isProgram(const std::filesystem::path& candidate) {
  std::error_code error;
  return std::filesystem::is_regular_file(candidate, error);
}

}  // namespace zentaria::lookup
