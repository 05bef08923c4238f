#pragma once

#include <string>
#include <vector>

namespace zentaria {

// One file of the manifest. Empty strings stand for missing or null values.
struct FileEntry {
  std::string Name;    // shown in the status texts
  std::string Path;    // where the file lives, relative to the working directory
  std::string URL;     // the absolute address it is downloaded from
  std::string SHA256;  // the expected digest, 64 lower-case hex digits
};

// The manifest: its entries in the order they are processed. Lives for one sync.
struct FileList {
  std::vector<FileEntry> Files;
};

}  // namespace zentaria
