#include "core/file_replacement.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "core/ascii.h"
#include "core/hex.h"
#include "core/native_path.h"

namespace zentaria {

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : staged_(std::exchange(other.staged_, {})),
      target_(std::move(other.target_)),
      replaced_(other.replaced_),
      held_(std::exchange(other.held_, -1)),
      ownMode_(other.ownMode_),
      marked_(other.marked_) {}

std::filesystem::path FileReplacement::stagedPathIn(const std::filesystem::path& folder) {
  // Names that follow each other from a random start: one launcher's names do not meet another's
  // in the same folder, and a name taken anyway only costs the next try.
  static std::atomic<std::uint32_t> next{std::random_device{}()};
  char name[16];
  std::snprintf(name, sizeof name, "~ZT%05X.TMP", static_cast<unsigned>(next.fetch_add(1) & 0xFFFFF));
  return folder / name;
}

bool isStagedFileName(std::string_view name) {
  if (name.size() != 12 || !equalsIgnoringAsciiCase(name.substr(0, 3), "~zt") ||
      !equalsIgnoringAsciiCase(name.substr(8), ".tmp")) {
    return false;
  }
  const std::string_view digits = name.substr(3, 5);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigitValue(c) < 16; });
}

std::vector<std::string> stagedFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(nativePath(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = genericUtf8Path(it->path().filename());
    if (std::error_code kind; isStagedFileName(name) && it->is_regular_file(kind) && !it->is_symlink(kind)) {
      found.push_back(folder + "/" + name);
    }
  }
  return found;
}

}  // namespace zentaria
