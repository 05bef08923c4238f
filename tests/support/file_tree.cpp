#include "support/file_tree.h"

#include "updater/file_digest.h"

namespace zentaria::test {

std::map<std::string, std::string> fileTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      const std::u8string relative = std::filesystem::relative(entry.path(), root).generic_u8string();
      files[std::string(relative.begin(), relative.end())] = computeFileHash(entry.path().string());
    }
  }
  return files;
}

}  // namespace zentaria::test
