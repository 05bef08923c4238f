#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "site_check.h"

namespace zentaria {

// How long a cache must be free to keep a chunk or an index for the store to be worth caching.
inline constexpr std::uint64_t storeCacheSeconds = 24 * 60 * 60;

// An entry that names a chunk index, as the site check found it.
struct ChunkedEntry {
  std::size_t entry = 0;   // its index in the manifest's "files"
  std::string path;        // its "path" as listed
  std::string indexURL;    // the index's address as listed
  std::string fetchURL;    // where it is fetched from (indexURL, or its place on a staging site)
  std::string sha256;      // the index's digest as listed
  std::uint64_t size = 0;  // the index's size as listed
  // The size of the file served at the entry's own url, when it was served sound (for an index
  // of another file: a stale one).
  std::optional<std::uint64_t> fileSize;
};

// What checking the chunk stores found.
struct ChunkCheck {
  // The indexes' problems in the entries' order, then the chunks' in the order the indexes first
  // name them.
  std::vector<SiteProblem> problems;
  std::vector<std::string> warnings;  // answers a cache in front of the store may not keep
  std::size_t indexes = 0;            // indexes that were sound
  std::size_t chunks = 0;             // distinct chunks they name
  std::uint64_t storedBytes = 0;      // those chunks' stored bytes, received
};

// Fetches every entry's chunk index and checks it as the launcher does before it uses one (its
// size and SHA-256 those the entry names, then decoded, and for a file of the size served at the
// entry's url), then fetches every distinct chunk the sound indexes name, once however many
// entries name it, and checks it as the launcher does (its stored size the record's, and decoded,
// its digest: see ChunkDecoder). All of it over `options.jobs` connections, each request's body
// bounded by what its entry or record names. A problem is reported at the first entry whose index
// names it, in the report's one-line style, saying what it costs players: launchers that sync by
// chunks fall back to downloading the whole file. Warns, once for the indexes and once for the
// chunks, of answers whose Cache-Control does not let caches keep them for a day or more.
// `progress`, when given, counts the chunks. Blocks until done; safe from any thread.
ChunkCheck checkChunks(const SiteCheckOptions& options, const std::vector<ChunkedEntry>& entries,
                       SiteCheckProgress* progress = nullptr);

}  // namespace zentaria
