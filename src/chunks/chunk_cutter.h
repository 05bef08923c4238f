#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zentaria {

// How a file is cut into chunks: every chunk but the last at least `min` bytes and none more than
// `max`, `average` (a power of two) the size the cuts aim at. Written into every chunk index, so
// that the launcher cuts a local file exactly as the publisher cut the release.
struct ChunkParameters {
  std::uint32_t min = 16 * 1024;
  std::uint32_t average = 64 * 1024;
  std::uint32_t max = 256 * 1024;

  // Whether a cutter can follow these: 4 KiB <= min <= average <= max <= 4 MiB, average a power of
  // two.
  bool valid() const;
  friend bool operator==(const ChunkParameters&, const ChunkParameters&) = default;
};

// The content-defined cut: where a chunk ends depends only on the bytes near its end, so an
// insertion or a removal moves the cuts next to it and no others, and a file's unchanged stretches
// are cut into the same chunks in every version. A rolling hash over the last 64 bytes (one shift
// and one table look-up a byte) cuts where its top bits are zero: more of them before the average
// size, fewer after it, which keeps the sizes close to the average (normalised chunking). The
// table is fixed: changing it changes every cut, and with it every chunk a store holds.
class ChunkCutter {
 public:
  explicit ChunkCutter(const ChunkParameters& parameters);

  // The length of the chunk that begins at `bytes[0]`: `bytes` holds at least `max` bytes, or
  // every byte up to the end of the file, in which case the length may be all of them.
  std::size_t next(std::span<const std::uint8_t> bytes) const;

 private:
  std::size_t min_;
  std::size_t average_;
  std::size_t max_;
  std::uint64_t strictMask_;  // before the average size
  std::uint64_t looseMask_;   // after it
};

}  // namespace zentaria
