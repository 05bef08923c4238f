#pragma once

#include <filesystem>

namespace zentaria::test {

// Makes `directory` the working directory for the object's lifetime. The launcher reads
// launcher.ini and writes game files relative to it, as a player's game folder would be.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace zentaria::test
