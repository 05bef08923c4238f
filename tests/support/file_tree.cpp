#include "support/file_tree.h"

#include "core/native_path.h"
#include "updater/file_digest.h"
#include "updater/sha256.h"

namespace zentaria::test {

std::string digestOf(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.hexDigest();
}

std::map<std::string, std::string> fileTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[genericUtf8Path(std::filesystem::relative(entry.path(), root))] =
          computeFileHash(utf8Path(entry.path())).value_or("");
    }
  }
  return files;
}

}  // namespace zentaria::test
