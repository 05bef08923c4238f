#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chunks/chunk_index.h"
#include "core/error.h"

namespace zentaria {

// A chunk's stored bytes back into the bytes it names, checked: a zstd frame decoded within its
// record's size, and the result's size and SHA-256 those of the record. Keeps its decoder's state
// from one chunk to the next. Used from one thread at a time.
class ChunkDecoder {
 public:
  ChunkDecoder();
  ~ChunkDecoder();
  ChunkDecoder(const ChunkDecoder&) = delete;
  ChunkDecoder& operator=(const ChunkDecoder&) = delete;

  // The chunk's bytes. Fails with "the chunk HEX is ..." and what is wrong: stored bytes of another
  // size than the record's, a frame that does not decode to the record's size, or bytes whose
  // digest is another.
  [[nodiscard]] Result<std::string> decode(const ChunkRecord& chunk, std::string_view stored);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Chunks as the store keeps them, for the publisher: one zstd frame at `level` that declares its
// size. Keeps its compressor's state from one chunk to the next. Used from one thread at a time.
class ChunkCompressor {
 public:
  explicit ChunkCompressor(int level);
  ~ChunkCompressor();
  ChunkCompressor(const ChunkCompressor&) = delete;
  ChunkCompressor& operator=(const ChunkCompressor&) = delete;

  // The frame, when it is smaller than `bytes`; empty when it is not (or the library fails), so
  // that the chunk is stored raw.
  std::optional<std::string> compress(std::string_view bytes);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  int level_;
};

}  // namespace zentaria
