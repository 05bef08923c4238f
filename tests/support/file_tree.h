#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace zentaria::test {

// Every regular file under `root`, by its relative path with '/' separators (UTF-8), with the
// SHA-256 digest of its contents: two trees are alike when their maps are equal.
std::map<std::string, std::string> fileTree(const std::filesystem::path& root);

}  // namespace zentaria::test
