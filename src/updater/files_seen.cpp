#include "updater/files_seen.h"

#include <algorithm>
#include <bit>

namespace zentaria {
namespace {

// The key's bits spread over all 64, so that keys alike in their low bits (file numbers that
// follow each other) take places far apart.
std::uint64_t mixed(std::uint64_t key) {
  key ^= key >> 30;
  key *= 0xBF58476D1CE4E5B9ULL;
  key ^= key >> 27;
  key *= 0x94D049BB133111EBULL;
  return key ^ (key >> 31);
}

}  // namespace

FilesSeen::FilesSeen(std::size_t expected) {
  const std::uint64_t bits = std::bit_ceil(std::max<std::uint64_t>(4096, std::uint64_t{8} * expected));
  words_.assign(bits / 64, 0);
  mask_ = bits - 1;
}

bool FilesSeen::see(std::uint64_t file) {
  const std::uint64_t first = mixed(file);
  const std::uint64_t step = mixed(first) | 1;
  bool seen = true;
  for (std::uint64_t i = 0, place = first; i < 3; ++i, place += step) {
    std::uint64_t& word = words_[(place & mask_) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (place % 64);
    seen = seen && (word & bit) != 0;
    word |= bit;
  }
  return seen;
}

}  // namespace zentaria
