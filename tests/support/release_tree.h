#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zentaria::test {

// A made-up game release of the sizes a publisher ships: 335 files in nested folders, 300 of
// 1 to 16 KiB, 30 of 64 KiB to 1 MiB, 4 of 4 MiB and one of 64 MiB, about 100 MiB in all. The 64
// MiB file is the manifest's 33rd entry: a client fetching entries ahead of a sync asks for it
// early, while entries before it may still wait for their turn at the server, and its answer is
// far longer than one a client holds whole, so it waits there for the sync to reach it. The bytes
// are the same on every call and no compression shrinks them. Shared by the end-to-end tests and
// the bench (`zentaria-bench tree`).
struct ReleaseFile {
  std::string path;  // relative, '/' separators, nothing a URL must escape
  std::uint64_t size = 0;
  std::string digest;  // SHA-256, lower-case hex
};

// Writes the tree under `folder` (made where missing; files already there are overwritten) and
// returns its files in manifest order. Throws std::runtime_error when a file cannot be written.
std::vector<ReleaseFile> writeReleaseTree(const std::filesystem::path& folder);

// The manifest of `files`: each entry's name and path its path, its address `baseURL` + "/" + its
// path, and its digest.
std::string releaseManifest(const std::vector<ReleaseFile>& files, const std::string& baseURL);

}  // namespace zentaria::test
