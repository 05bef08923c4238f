#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "chunks/chunk_index.h"
#include "core/error.h"
#include "core/open_file.h"

namespace zentaria {

// Where the chunks the local files lack come from (the update server, for the sync).
class ChunkSupply {
 public:
  // Chunks that will be taken, each by its first place in the index (see ChunkPlaces). Called
  // from any thread, and again with more; a chunk asked for before is passed over.
  virtual void ask(std::span<const std::size_t> chunks) = 0;
  // The stored bytes of chunk `place`, on the rebuild's own thread, places going up from one call
  // to the next. A failure ends the rebuild with it.
  [[nodiscard]] virtual Result<std::string> take(std::size_t place) = 0;

 protected:
  ~ChunkSupply() = default;
};

// Why a rebuild ended without its file: its chunks (the supply failed, or gave one that is not
// what its index says), which a whole download may do without, or the rebuilt file itself (its
// disk refused a read or a write), which a whole download would meet too.
struct RebuildFailure {
  Error error;
  bool inFile = false;
};

// What a rebuild did: the file's digest (64 lower-case hex digits), and how many of its bytes the
// local files held and the chunks fetched for the rest (their stored bytes).
struct Rebuilt {
  std::string digest;
  std::uint64_t placedBytes = 0;
  std::uint64_t fetchedBytes = 0;
};

// Whether a rebuild is worth going on with, once the local files are read whole: the stored bytes
// and the number of the chunks still to fetch.
using RebuildWorth = std::function<bool(std::uint64_t storedBytes, std::size_t chunks)>;

// Rebuilds the file of `index` into `rebuilt`, a file of the index's size, from what `sources`
// hold and what `supply` gives:
//  - threads (up to `threads`) cut each source as the index was cut (see cutFile), once, hash
//    every piece as long as some chunk, and write each piece whose digest is a chunk's, once, at
//    every place of that chunk (positional writes); the chunks between two found in a stretch are
//    asked of `supply` at once, up to an eighth of the file, as the stretch's other bytes were
//    most likely changed;
//  - meanwhile this thread hashes the file in order (what the threads wrote read back) and, where
//    no source holds a chunk, takes it from `supply`, checks it (see ChunkDecoder) and writes it
//    at every place of it. Once the sources are read whole, the rest is asked for, unless `worth`
//    says the rebuild is not worth its chunks: then nothing is given.
// A source is read once; one that cannot be read holds nothing. Fails with the supply's failure
// or a chunk that is not what its index says, or the rebuilt file's read or write failure
// (inFile). Every thread it started has ended when it returns.
[[nodiscard]] std::expected<std::optional<Rebuilt>, RebuildFailure> rebuildFile(
    const ChunkIndex& index, std::span<const OpenFile* const> sources, const OpenFile& rebuilt, ChunkSupply& supply,
    unsigned threads, const RebuildWorth& worth);

}  // namespace zentaria
