#include "support/chunked_file.h"

#include <random>
#include <span>

#include "chunks/chunk_codec.h"
#include "core/sha256.h"

namespace zentaria::test {

ChunkedFile chunkedFile(std::string_view content, const ChunkParameters& parameters) {
  ChunkedFile file;
  file.decoded.parameters = parameters;
  file.decoded.fileSize = content.size();
  const ChunkCutter cutter(parameters);
  ChunkCompressor compressor(3);
  for (std::size_t at = 0; at < content.size();) {
    const auto rest = std::span(reinterpret_cast<const std::uint8_t*>(content.data()) + at, content.size() - at);
    const std::size_t length = cutter.next(rest);
    const std::string_view bytes = content.substr(at, length);
    ChunkRecord chunk{sha256Of(bytes), static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(length),
                      ChunkEncoding::Raw};
    std::string stored(bytes);
    if (auto frame = compressor.compress(bytes)) {
      chunk.encoding = ChunkEncoding::Zstd;
      chunk.storedSize = static_cast<std::uint32_t>(frame->size());
      stored = std::move(*frame);
    }
    file.store[chunkStorePath(chunk)] = std::move(stored);
    file.decoded.chunks.push_back(chunk);
    at += length;
  }
  file.index = encodeChunkIndex(file.decoded);
  return file;
}

std::string mixedBytes(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::string bytes;
  bytes.reserve(size);
  static constexpr std::string_view words[] = {"kılıç ", "kalkan ", "zırh ", "büyü ", "ejderha ", "altın "};
  while (bytes.size() < size) {
    if ((bytes.size() / (16 * 1024)) % 4 == 3) {
      bytes += words[random() % std::size(words)];
    } else {
      const std::uint64_t word = random();
      bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
    }
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace zentaria::test
