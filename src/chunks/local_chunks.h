#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "chunks/chunk_index.h"
#include "core/error.h"
#include "core/open_file.h"

namespace zentaria {

// What the files already on the player's disk hold of an index's chunks, written into the file
// being rebuilt.
struct LocalChunks {
  // By chunk (in the index's order): whether its bytes are in place in the rebuilt file.
  std::vector<bool> placed;
  std::uint64_t placedBytes = 0;  // of the file's size
};

// Cuts each of `sources` (files read from their start to their size when opened) as `index` was
// cut, hashes every piece that is as long as some chunk of the index, and writes each piece whose
// digest is a chunk's, once, at every place of that chunk in `rebuilt` (see OpenFile::writeAt).
// A source is read once, on up to `threads` threads; one that cannot be read is passed over.
// Fails only with a write to `rebuilt` ("write PATH: reason"): what was written then stands
// unfinished, for the caller to throw away.
[[nodiscard]] Result<LocalChunks> placeLocalChunks(const ChunkIndex& index, std::span<const OpenFile* const> sources,
                                                   const OpenFile& rebuilt, unsigned threads);

// Where each chunk of `index` begins in its file.
std::vector<std::uint64_t> chunkOffsets(const ChunkIndex& index);

}  // namespace zentaria
