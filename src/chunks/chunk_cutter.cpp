/*
 * Finds where a chunk ends by rolling a hash over the bytes and testing its top bits. The
 * constructor turns the average size into two masks, and next() applies the strict one up to that
 * size and the loose one from there to the limit. The cutter holds no state between calls, so the
 * same bytes and parameters give the same cut.
 */
#include "chunks/chunk_cutter.h"

#include <algorithm>
#include <array>
#include <bit>

namespace zentaria {
namespace {

// 256 random 64-bit words, made by a fixed generator (splitmix64) from a fixed seed.
constexpr std::array<std::uint64_t, 256> gearTable() {
  std::array<std::uint64_t, 256> table{};
  std::uint64_t state = 0x5A454E5441524941u;
  for (std::uint64_t& word : table) {
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    word = z ^ (z >> 31);
  }
  return table;
}

constexpr std::array<std::uint64_t, 256> gear = gearTable();

// The top `bits` bits of a word: they depend on the hash's whole window of 64 bytes.
constexpr std::uint64_t topBits(int bits) { return bits <= 0 ? 0 : ~std::uint64_t{0} << (64 - bits); }

}  // namespace

bool ChunkParameters::valid() const {
  return min >= 4 * 1024 && min <= average && average <= max && max <= 4 * 1024 * 1024 && std::has_single_bit(average);
}

ChunkCutter::ChunkCutter(const ChunkParameters& parameters)
    : min_(parameters.min), average_(parameters.average), max_(parameters.max) {
  // The average being a power of two, this is its logarithm: 64 KiB gives 16, so 18 bits must be
  // zero before it and 14 after.
  const int bits = std::countr_zero(parameters.average);
  strictMask_ = topBits(bits + 2);
  looseMask_ = topBits(bits - 2);
}

std::size_t ChunkCutter::next(std::span<const std::uint8_t> bytes) const {
  if (bytes.size() <= min_) return bytes.size();
  const std::size_t limit = std::min(bytes.size(), max_);
  const std::size_t normal = std::min(average_, limit);
  std::uint64_t hash = 0;
  // No cut may fall before the minimum, so those bytes are not hashed.
  std::size_t at = min_;
  for (; at < normal; ++at) {
    hash = (hash << 1) + gear[bytes[at]];
    if ((hash & strictMask_) == 0) return at + 1;
  }
  for (; at < limit; ++at) {
    hash = (hash << 1) + gear[bytes[at]];
    if ((hash & looseMask_) == 0) return at + 1;
  }
  return limit;
}

}  // namespace zentaria
