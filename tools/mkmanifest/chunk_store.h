#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chunks/chunk_cutter.h"
#include "core/error.h"

namespace zentaria {

// A release's chunk store: a folder served beside the release (or in it), holding
//   INDEX.index   each chunk index, named by the 64 hex digits of its own digest;
//   ab/DIGEST     each chunk, named by the digest of its bytes, in the folder of the digest's first
//                 two hex digits (".zst" after it where it is kept as a zstd frame);
//   releases/     one list for each release made with it (the indexes it names), for pruning.
// Every name is its content's, so a file of the store never changes once written: a cache may
// keep it for ever.
struct ChunkStoreOptions {
  std::filesystem::path folder;
  std::string url;  // where the folder is served, http or https, without a '/' at its end
  ChunkParameters parameters;
  int level = 3;  // zstd's
};

// What publishing one file's chunks did.
struct PublishedChunks {
  std::string indexName;   // the index's name in the store, "DIGEST.index"
  std::string indexURL;    // its address
  std::string indexSHA256;  // its digest, 64 lower-case hex digits
  std::uint64_t indexSize = 0;
  std::uint64_t chunks = 0;        // in the index
  std::uint64_t newChunks = 0;     // written now: the store did not hold them
  std::uint64_t newBytes = 0;      // their stored bytes
};

// Cuts `file` (`size` bytes) into chunks, on a thread per core, writes each chunk the store does
// not hold yet (each file written aside and renamed into place, so a reader never meets half a
// chunk), and writes the file's index. A chunk the store holds is not written again, in either of
// its forms. Fails with "cannot read FILE: ..." or "cannot write STORE/...: ...".
[[nodiscard]] Result<PublishedChunks> publishChunks(const ChunkStoreOptions& options, const std::filesystem::path& file,
                                                    std::uint64_t size);

// Writes the list of the indexes a release names into the store's releases/ folder, under a name
// that sorts after every earlier one's.
[[nodiscard]] Status recordRelease(const ChunkStoreOptions& options, const std::vector<std::string>& indexNames);

// What pruning removed.
struct PrunedStore {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// Removes from the store every chunk and index that no index of the newest `keep` releases (see
// recordRelease) names, and the lists of older releases. Fails, removing nothing, when a kept
// index cannot be read ("cannot read STORE/...: ...").
[[nodiscard]] Result<PrunedStore> pruneStore(const ChunkStoreOptions& options, std::size_t keep);

}  // namespace zentaria
