/*
 * Builds manifests for tests, as JSON text or as a decoded list, and maps a folder's files to
 * their digests. Text is hashed in memory with Sha256, files on disk through computeFileHash.
 */
#include "support/file_tree.h"

#include <stdexcept>

#include "core/native_path.h"
#include "updater/file_digest.h"
#include "core/sha256.h"

namespace zentaria::test {

std::string digestOf(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.hexDigest();
}

PackedFileList packedFileList(const std::vector<FileEntry>& entries) {
  PackedFileList list;
  for (const FileEntry& e : entries) {
    // setField is given no index, so the entry must be begun here before its four fields are set.
    list.addEntry();
    for (const auto& [field, value] :
         {std::pair{&FileEntryView::Name, &e.Name}, std::pair{&FileEntryView::Path, &e.Path},
          std::pair{&FileEntryView::URL, &e.URL}, std::pair{&FileEntryView::SHA256, &e.SHA256}}) {
      if (!list.setField(field, *value)) throw std::runtime_error("the test's manifest is too large");
    }
  }
  return list;
}

std::string manifestOfNames(const std::vector<std::string>& names, const std::string& baseURL) {
  std::string entries;
  for (const std::string& name : names) {
    // Names and baseURL go in unescaped, so they must hold no quote or backslash.
    entries += std::string(entries.empty() ? "" : ",") + R"({"name":")" + name + R"(","path":")" + name +
               R"(","url":")" + baseURL + "/" + name + R"(","sha256":")" + digestOf(name) + "\"}";
  }
  return "{\"files\":[" + entries + "]}";
}

std::map<std::string, std::string> fileTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      // A file that cannot be hashed stays in the map with an empty digest; folders, even empty
      // ones, leave no entry.
      files[genericUtf8Path(std::filesystem::relative(entry.path(), root))] =
          computeFileHash(utf8Path(entry.path())).value_or("");
    }
  }
  return files;
}

}  // namespace zentaria::test
