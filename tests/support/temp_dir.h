#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zentaria::test {

// A fresh, empty directory under the system's temporary directory, removed with everything in it
// when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The path of `relative` inside the directory, as a UTF-8 string.
  std::string file(std::string_view relative) const;

  // Writes `bytes` to `relative` inside the directory, creating parent directories; returns its path.
  std::string write(std::string_view relative, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// The whole content of the file at `path`; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace zentaria::test
