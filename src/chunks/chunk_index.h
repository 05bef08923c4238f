#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chunks/chunk_cutter.h"
#include "core/error.h"
#include "core/sha256.h"

namespace zentaria {

// How a chunk is kept in the store.
enum class ChunkEncoding : std::uint8_t {
  Raw = 0,   // its bytes as they are
  Zstd = 1,  // one zstd frame that declares its decoded size, stored only where it is smaller
};

// One chunk of a file: the SHA-256 of its decoded bytes (which names it in the store), its decoded
// size, and its size and encoding in the store.
struct ChunkRecord {
  Sha256Digest digest{};
  std::uint32_t size = 0;
  std::uint32_t storedSize = 0;
  ChunkEncoding encoding = ChunkEncoding::Raw;
  friend bool operator==(const ChunkRecord&, const ChunkRecord&) = default;
};

// A file's chunk index: how it was cut, its size, and its chunks in order (their sizes add up to
// the file's). Its text, little-endian:
//   8 bytes  "ZTCHIDX1"
//   4 bytes  min, 4 average, 4 max (ChunkParameters)
//   4 bytes  the number of chunks
//   8 bytes  the file's size
//   then 41 bytes a chunk: 32 digest, 4 size, 4 stored size, 1 encoding
struct ChunkIndex {
  ChunkParameters parameters;
  std::uint64_t fileSize = 0;
  std::vector<ChunkRecord> chunks;
  friend bool operator==(const ChunkIndex&, const ChunkIndex&) = default;
};

inline constexpr std::size_t chunkIndexHeaderBytes = 32;
inline constexpr std::size_t chunkRecordBytes = 41;

// The most bytes an index of a file of `fileSize` cut by `parameters` can take: one record for
// each `min` bytes, and one more.
std::uint64_t largestChunkIndex(std::uint64_t fileSize, const ChunkParameters& parameters);

// The index's text.
std::string encodeChunkIndex(const ChunkIndex& index);

// Decodes an index and checks that it is one a file can be rebuilt from: the parameters valid
// (see ChunkParameters), every chunk's size within them (all but the last at least `min`), the
// sizes adding up to the file's, a raw chunk stored at its size and a zstd one smaller, and the
// text exactly as long as its records. Fails with "the chunk index is ..." and what is wrong.
[[nodiscard]] Result<ChunkIndex> decodeChunkIndex(std::string_view text);

// The parameters and size a text's header declares, once its first chunkIndexHeaderBytes have
// arrived, for refusing an index that cannot be its file's before it is read whole: fails as
// decodeChunkIndex does on a header that is not an index's, or declares more chunks than the file
// can have.
struct ChunkIndexHeader {
  ChunkParameters parameters;
  std::uint32_t chunks = 0;
  std::uint64_t fileSize = 0;
  std::uint64_t bytes() const { return chunkIndexHeaderBytes + std::uint64_t{chunks} * chunkRecordBytes; }
};
[[nodiscard]] Result<ChunkIndexHeader> decodeChunkIndexHeader(std::string_view header);

// Where a chunk is kept: beside its index, in the folder named by the digest's first two hex
// digits, under the whole digest in hex (".zst" after it for a zstd frame). `indexURL` is the
// index's address; its query and fragment, if any, are not the folder's.
std::string chunkAddress(std::string_view indexURL, const ChunkRecord& chunk);

// The same path relative to the store's folder ("ab/abcd....zst").
std::string chunkStorePath(const ChunkRecord& chunk);

}  // namespace zentaria
