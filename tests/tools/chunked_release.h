#pragma once

// A published folder whose larger files zentaria-mkmanifest cuts into chunks, its chunk store in
// the folder at chunks/, for the tests of the tools that make, serve and check such a release.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chunks/chunk_index.h"
#include "support/run_and_wait.h"
#include "support/temp_dir.h"

namespace zentaria::test {

// `size` bytes that no compressor shrinks, the same for the same seed.
inline std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// `size` bytes of numbered lines: text that zstd shrinks, cut into chunks like any other.
inline std::string textBytes(std::size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) {
    text += "line " + std::to_string(line * 7919 % 100'003) + " of the zentaria release notes\n";
  }
  text.resize(size);
  return text;
}

class ChunkedRelease {
 public:
  // The folder's files: a small one published whole, two alike (so that their chunks are one
  // set) of random bytes, stored raw, and one of text, stored as zstd frames.
  ChunkedRelease() {
    folder.write("Zentar.exe", "game build 2");
    folder.write("data/big.pak", randomBytes(1'200'000, 1));
    folder.write("data/copy.pak", randomBytes(1'200'000, 1));
    folder.write("data/text.dat", textBytes(500'000));
  }

  // Runs zentaria-mkmanifest for the folder at `base`, files from 100,000 bytes as chunks in
  // FOLDER/chunks (unless `chunked` is false), `extra` arguments before the folder; its status.
  int publish(const std::string& base, bool chunked = true, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments;
    if (chunked) arguments = {"--chunks", store().string(), "--chunks-from", "100000"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {folder.path().string(), base});
    return runAndWait(ZENTARIA_MKMANIFEST, arguments).value_or(-1);
  }

  std::filesystem::path store() const { return folder.path() / "chunks"; }

  nlohmann::json manifest() const { return nlohmann::json::parse(readFile(folder.path() / "filelist.json")); }
  void setManifest(const nlohmann::json& manifest) const { folder.write("filelist.json", manifest.dump()); }

  // The entry of `path` in the manifest.
  nlohmann::json entry(const std::string& path) const {
    const nlohmann::json listed = manifest();
    for (const auto& entry : listed["files"]) {
      if (entry["path"] == path) return entry;
    }
    ADD_FAILURE() << path << " is not listed";
    return {};
  }

  // The store's file of the index `path`'s entry names.
  std::filesystem::path indexFile(const std::string& path) const {
    const std::string url = entry(path)["chunks"]["url"];
    return store() / url.substr(url.rfind('/') + 1);
  }

  ChunkIndex index(const std::string& path) const {
    auto decoded = decodeChunkIndex(readFile(indexFile(path)));
    EXPECT_TRUE(decoded.has_value()) << path;
    return decoded.value_or(ChunkIndex{});
  }

  std::filesystem::path chunkFile(const ChunkRecord& chunk) const { return store() / chunkStorePath(chunk); }

  // Every file in the store, by its path there, with its size.
  std::map<std::string, std::uintmax_t> storeFiles() const {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& file : std::filesystem::recursive_directory_iterator(store())) {
      if (file.is_regular_file()) {
        files[file.path().lexically_relative(store()).generic_string()] = file.file_size();
      }
    }
    return files;
  }

  TempDir folder;
};

// The store's paths of what `index` names: itself (as `indexName`) and its chunks.
inline std::set<std::string> namedBy(const ChunkIndex& index, const std::string& indexName) {
  std::set<std::string> names{indexName};
  for (const ChunkRecord& chunk : index.chunks) names.insert(chunkStorePath(chunk));
  return names;
}

}  // namespace zentaria::test
