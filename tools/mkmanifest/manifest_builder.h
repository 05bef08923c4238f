#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_store.h"
#include "core/error.h"

namespace zentaria {

struct ManifestOptions {
  std::filesystem::path folder;  // the published game tree
  std::string baseURL;           // where that tree is served, http or https
  // Glob patterns (*, ?, [...]; see matchesGlob) matched against each file's whole relative path with '/'
  // separators, '*' crossing them too ("*.bak" at any depth); matching files are left out.
  std::vector<std::string> excludes;
  // Called now and then, on the calling thread, with the number of files hashed and the number in
  // all (for progress), last with both equal (never for a tree without files).
  std::function<void(std::size_t done, std::size_t total)> progress;
  // Each entry's URL ends in "?v=" and the first 16 hex digits of its file's digest: a static
  // server ignores the query, and a cache in front of it keeps each version of a file apart, so a
  // file replaced under the same path is never served from a cache's old copy.
  bool digestInURL = false;
  // Where given, each file of at least `chunksFrom` bytes is also published as chunks in that
  // store (see publishChunks), and its entry names its index under "chunks"; the release's indexes
  // are recorded in the store, and with `keepReleases` above 0 the store is pruned to what the
  // newest that many releases name.
  std::optional<ChunkStoreOptions> chunks{};
  std::uint64_t chunksFrom = 16 * 1024 * 1024;
  std::size_t keepReleases = 0;
};

struct BuiltManifest {
  std::string json;  // the filelist.json text
  // Empty files left out, by relative path. The launcher takes a download that delivers no
  // bytes as failed, so a listed empty file would make every sync of a folder without it fail.
  std::vector<std::string> skippedEmpty;
  // With a chunk store: what each chunked file added to it, by relative path, and what pruning
  // removed.
  std::vector<std::pair<std::string, PublishedChunks>> chunked;
  PrunedStore pruned;
};

// The manifest of every non-empty regular file under the folder (symbolic links followed), in the
// byte order of their relative paths: "name" and "path" the relative path with '/' separators,
// "url" the base URL joined with the percent-encoded path (and the digest's query, with
// digestInURL), "sha256" its digest in lower case.
// Files are hashed by one reader per core.
// Fails with what is wrong: a base URL that is not http or https, an unreadable folder or file
// ("cannot read data/x.pak: ..."), a link that leads back to a folder it lies in ("cannot read
// data/up: a symbolic link loop: ..."), a file whose path the launcher would refuse, such as a
// name Windows cannot hold ("cannot publish data/aux.dat: ..."). Never throws. Safe to call from
// any thread.
[[nodiscard]] Result<BuiltManifest> buildManifest(const ManifestOptions& options);

// `path` percent-encoded for a URL: every byte but the unreserved characters and '/'.
std::string percentEncodePath(std::string_view path);

}  // namespace zentaria
