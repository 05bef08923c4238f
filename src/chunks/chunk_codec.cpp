/*
 * Turns stored chunk bytes back into checked file bytes, and file bytes into zstd frames for the
 * store. Each class owns one zstd context, made with the object and reused by its calls. A context
 * that could not be made shows only at use, as a refusal or an empty result. Decoding checks sizes
 * first and the digest last, so no unverified bytes are returned.
 */
#include "chunks/chunk_codec.h"

#include <zstd.h>

#include "core/hex.h"

namespace zentaria {

struct ChunkDecoder::Context {
  ZSTD_DCtx* decoder = ZSTD_createDCtx();
  ~Context() { ZSTD_freeDCtx(decoder); }
};

ChunkDecoder::ChunkDecoder() : context_(std::make_unique<Context>()) {}
// Defined here, where Context is complete, as unique_ptr needs that to delete it.
ChunkDecoder::~ChunkDecoder() = default;

Result<std::string> ChunkDecoder::decode(const ChunkRecord& chunk, std::string_view stored) {
  const auto refused = [&chunk](const std::string& why) { return fail("the chunk " + toHex(chunk.digest) + " " + why); };
  if (stored.size() != chunk.storedSize) {
    return refused("came with " + std::to_string(stored.size()) + " bytes, not the " +
                   std::to_string(chunk.storedSize) + " its index names");
  }
  std::string bytes;
  if (chunk.encoding == ChunkEncoding::Raw) {
    bytes.assign(stored);
  } else {
    // The frame must say its size, and that size must be the record's: nothing is decoded past it.
    if (ZSTD_getFrameContentSize(stored.data(), stored.size()) != chunk.size) return refused("does not decode");
    if (context_->decoder == nullptr) return refused("cannot be decoded: the decoder cannot start");
    bytes.resize(chunk.size);
    const std::size_t n = ZSTD_decompressDCtx(context_->decoder, bytes.data(), bytes.size(), stored.data(), stored.size());
    if (ZSTD_isError(n) != 0 || n != chunk.size) return refused("does not decode");
  }
  if (sha256Of(bytes) != chunk.digest) return refused("holds other bytes than its name says");
  return bytes;
}

struct ChunkCompressor::Context {
  ZSTD_CCtx* compressor = ZSTD_createCCtx();
  ~Context() { ZSTD_freeCCtx(compressor); }
};

ChunkCompressor::ChunkCompressor(int level) : context_(std::make_unique<Context>()), level_(level) {}
ChunkCompressor::~ChunkCompressor() = default;

std::optional<std::string> ChunkCompressor::compress(std::string_view bytes) {
  if (context_->compressor == nullptr) return std::nullopt;
  std::string frame(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t n =
      ZSTD_compressCCtx(context_->compressor, frame.data(), frame.size(), bytes.data(), bytes.size(), level_);
  // A frame as long as its input gains nothing: 100 bytes giving a 100-byte frame yield nullopt,
  // as does empty input.
  if (ZSTD_isError(n) != 0 || n >= bytes.size()) return std::nullopt;
  frame.resize(n);
  return frame;
}

}  // namespace zentaria
