/*
 * Gives a test a folder of its own under the system's temporary directory and removes it with its
 * contents at the end. Relative names are resolved against that folder, and write() goes through
 * file() to do so.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/native_path.h"

namespace zentaria::test {

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zentaria-test-" + std::to_string(random()));
    // False means the name is taken, so another number is drawn; other failures throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away the folder's own permissions, without which its entries could not
  // be removed. Errors are dropped because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view relative) const {
  // Going through u8string has the bytes read as UTF-8 on each system.
  return utf8Path(path_ / std::filesystem::path(std::u8string(relative.begin(), relative.end())));
}

std::string TempDir::write(std::string_view relative, std::string_view bytes) const {
  const std::string full = file(relative);
  const std::filesystem::path fsPath(std::u8string(full.begin(), full.end()));
  std::filesystem::create_directories(fsPath.parent_path());
  std::ofstream out(fsPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + full);
  return full;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields an empty string, not an error.
  content << in.rdbuf();
  return content.str();
}

}  // namespace zentaria::test
