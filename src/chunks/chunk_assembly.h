#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chunks/chunk_index.h"
#include "chunks/local_chunks.h"
#include "core/error.h"
#include "core/open_file.h"

namespace zentaria {

// Where the chunks the local files lack come from (the update server, for the sync).
class ChunkSupply {
 public:
  // Told once, before any take(), of every chunk to be taken: each by its first place in the
  // index, in the index's order.
  virtual void ask(std::span<const std::size_t> chunks) = 0;
  // The stored bytes of chunk `place`, one of those asked, in the order asked. A failure ends the
  // rebuild with it.
  [[nodiscard]] virtual Result<std::string> take(std::size_t place) = 0;

 protected:
  ~ChunkSupply() = default;
};

// The chunks `local` lacks, each by its first place, in the index's order.
std::vector<std::size_t> missingChunks(const ChunkIndex& index, const LocalChunks& local);

// Their stored bytes together.
std::uint64_t storedBytesOf(const ChunkIndex& index, std::span<const std::size_t> chunks);

// Completes `rebuilt`, a file of the index's size that holds `local`'s chunks: takes the others
// from `supply`, checks each (see ChunkDecoder) and writes it at every place of it, while the
// whole file is hashed in order (what was written before read back). Gives the file's digest, 64
// lower-case hex digits. Fails with the supply's failure, a chunk that is not what its index says
// ("the chunk HEX ..."), or the file's read or write failure.
[[nodiscard]] Result<std::string> completeRebuild(const ChunkIndex& index, const LocalChunks& local,
                                                  const OpenFile& rebuilt, ChunkSupply& supply);

}  // namespace zentaria
