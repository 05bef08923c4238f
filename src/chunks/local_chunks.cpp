#include "chunks/local_chunks.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "chunks/file_cutting.h"
#include "core/sha256.h"

namespace zentaria {
namespace {

struct DigestHash {
  std::size_t operator()(const Sha256Digest& digest) const {
    std::size_t value = 0;
    std::memcpy(&value, digest.data(), sizeof value);
    return value;
  }
};

}  // namespace

std::vector<std::uint64_t> chunkOffsets(const ChunkIndex& index) {
  std::vector<std::uint64_t> offsets;
  offsets.reserve(index.chunks.size());
  std::uint64_t at = 0;
  for (const ChunkRecord& chunk : index.chunks) {
    offsets.push_back(at);
    at += chunk.size;
  }
  return offsets;
}

Result<LocalChunks> placeLocalChunks(const ChunkIndex& index, std::span<const OpenFile* const> sources,
                                     const OpenFile& rebuilt, unsigned threads) {
  const std::vector<std::uint64_t> offsets = chunkOffsets(index);
  // Each chunk's first place by its digest, and the next place of the same chunk after each.
  constexpr std::size_t none = ~std::size_t{0};
  std::unordered_map<Sha256Digest, std::size_t, DigestHash> first;
  std::vector<std::size_t> nextPlace(index.chunks.size(), none);
  std::vector<std::size_t> lastPlace(index.chunks.size(), none);  // by first place
  std::unordered_set<std::uint32_t> sizes;
  for (std::size_t i = 0; i < index.chunks.size(); ++i) {
    const auto [it, fresh] = first.try_emplace(index.chunks[i].digest, i);
    if (!fresh) nextPlace[lastPlace[it->second]] = i;
    lastPlace[it->second] = i;
    sizes.insert(index.chunks[i].size);
  }
  // Claimed by the thread that writes the chunk, by its first place.
  const auto claimed = std::make_unique<std::atomic<bool>[]>(index.chunks.size());
  std::atomic<std::uint64_t> placedBytes{0};
  std::atomic<bool> writeFailed{false};

  for (const OpenFile* source : sources) {
    const auto size = source->sizeWhenOpened();
    if (!size || *size == 0) continue;
    const auto cut = cutFile(*source, *size, index.parameters, threads,
                             [&](const FilePiece& piece, std::span<const std::uint8_t> bytes) -> Status {
                               if (!sizes.contains(piece.size)) return {};
                               const auto found = first.find(sha256Of(std::string_view(
                                   reinterpret_cast<const char*>(bytes.data()), bytes.size())));
                               if (found == first.end() || index.chunks[found->second].size != piece.size) return {};
                               if (claimed[found->second].exchange(true)) return {};
                               const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                               for (std::size_t place = found->second; place != none; place = nextPlace[place]) {
                                 if (Status written = rebuilt.writeAt(offsets[place], text); !written) {
                                   writeFailed = true;
                                   return written;
                                 }
                                 placedBytes += piece.size;
                               }
                               return {};
                             });
    // A source that cannot be read holds nothing for us; a failed write fails the rebuild.
    if (!cut && writeFailed) return std::unexpected(cut.error());
  }
  LocalChunks local;
  local.placed.resize(index.chunks.size());
  for (std::size_t i = 0; i < index.chunks.size(); ++i) local.placed[i] = claimed[first.at(index.chunks[i].digest)];
  local.placedBytes = placedBytes;
  return local;
}

}  // namespace zentaria
