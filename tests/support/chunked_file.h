#pragma once

#include <map>
#include <string>
#include <string_view>

#include "chunks/chunk_index.h"

namespace zentaria::test {

// Small chunks, so that a file of a few hundred KiB has many.
inline constexpr ChunkParameters smallChunks{4 * 1024, 8 * 1024, 32 * 1024};

// A file published as chunks, made here in one plain pass of the cutter (apart from the
// launcher's threads that cut stretches): its index's text and decoded form, and each chunk's
// stored bytes by its path in the store (see chunkStorePath).
struct ChunkedFile {
  std::string index;
  ChunkIndex decoded;
  std::map<std::string, std::string> store;
};

// `content` cut by `parameters`, each chunk stored as a zstd frame where that is smaller.
ChunkedFile chunkedFile(std::string_view content, const ChunkParameters& parameters = smallChunks);

// `size` bytes of a fixed pseudo-random stream from `seed` where no stretch repeats, with a run of
// text (which compresses) every fourth 16 KiB.
std::string mixedBytes(std::size_t size, unsigned seed);

}  // namespace zentaria::test
