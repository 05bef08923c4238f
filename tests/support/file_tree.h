#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "updater/file_list.h"
#include "updater/packed_file_list.h"

namespace zentaria::test {

// The SHA-256 digest of `bytes` as 64 lower-case hex digits, as manifests write it.
std::string digestOf(std::string_view bytes);

// A manifest of `names`, each a file whose content is its own name, at `baseURL` + "/" + name,
// with its digest.
std::string manifestOfNames(const std::vector<std::string>& names, const std::string& baseURL);

// A decoded manifest of `entries`, in their order, as the decoder would make it.
PackedFileList packedFileList(const std::vector<FileEntry>& entries);

// Every regular file under `root`, by its relative path with '/' separators (UTF-8), with the
// SHA-256 digest of its contents: two trees are alike when their maps are equal.
std::map<std::string, std::string> fileTree(const std::filesystem::path& root);

}  // namespace zentaria::test
