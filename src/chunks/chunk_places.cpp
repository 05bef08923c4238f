/*
 * Builds, in one pass over an index, the tables that tell where each chunk lies in its file and
 * which places repeat it. The index is held by reference, so it must outlive this object and stay
 * unchanged.
 */
#include "chunks/chunk_places.h"

namespace zentaria {

ChunkPlaces::ChunkPlaces(const ChunkIndex& index)
    : index_(index), first_(index.chunks.size()), next_(index.chunks.size(), none) {
  offsets_.reserve(index.chunks.size());
  std::vector<std::size_t> last(index.chunks.size(), none);  // by first place: its last place yet
  std::uint64_t at = 0;
  for (std::size_t place = 0; place < index.chunks.size(); ++place) {
    const ChunkRecord& chunk = index.chunks[place];
    offsets_.push_back(at);
    at += chunk.size;
    const auto [found, fresh] = byDigest_.try_emplace(chunk.digest, place);
    first_[place] = found->second;
    // Chunks A, B, A give first_ 0, 1, 0 and next_ 2, none, none.
    if (!fresh) next_[last[found->second]] = place;
    last[found->second] = place;
    sizes_.insert(chunk.size);
  }
}

std::size_t ChunkPlaces::find(const Sha256Digest& digest, std::uint32_t size) const {
  const auto found = byDigest_.find(digest);
  return found != byDigest_.end() && index_.chunks[found->second].size == size ? found->second : none;
}

}  // namespace zentaria
