#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "chunks/chunk_index.h"
#include "core/sha256.h"

namespace zentaria {

// Where each chunk of an index goes in its file: a chunk's places are the positions in the index
// that name it (a file may hold the same bytes at several places, as runs of zeros do), the first
// of them standing for the chunk. Built once, then only read: any thread may look things up.
class ChunkPlaces {
 public:
  explicit ChunkPlaces(const ChunkIndex& index);

  static constexpr std::size_t none = ~std::size_t{0};

  std::size_t size() const { return offsets_.size(); }
  // Where the chunk at `place` begins in the file.
  std::uint64_t offset(std::size_t place) const { return offsets_[place]; }
  // The first place of the chunk at `place`.
  std::size_t first(std::size_t place) const { return first_[place]; }
  // The place after `place` of the same chunk, or none.
  std::size_t next(std::size_t place) const { return next_[place]; }
  // The first place of the chunk of `digest` and `size`, or none. A piece of a size no chunk has
  // is passed over without hashing it: most pieces of a changed stretch are.
  bool holdsSize(std::uint32_t size) const { return sizes_.contains(size); }
  std::size_t find(const Sha256Digest& digest, std::uint32_t size) const;

 private:
  const ChunkIndex& index_;
  std::vector<std::uint64_t> offsets_;
  std::vector<std::size_t> first_;
  std::vector<std::size_t> next_;
  std::unordered_map<Sha256Digest, std::size_t, Sha256DigestHash> byDigest_;
  std::unordered_set<std::uint32_t> sizes_;
};

}  // namespace zentaria
