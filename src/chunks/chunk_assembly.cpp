#include "chunks/chunk_assembly.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "chunks/chunk_codec.h"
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

std::vector<std::size_t> missingChunks(const ChunkIndex& index, const LocalChunks& local) {
  std::vector<std::size_t> missing;
  std::unordered_map<Sha256Digest, std::size_t, DigestHash> seen;
  for (std::size_t i = 0; i < index.chunks.size(); ++i) {
    if (!local.placed[i] && seen.try_emplace(index.chunks[i].digest, i).second) missing.push_back(i);
  }
  return missing;
}

std::uint64_t storedBytesOf(const ChunkIndex& index, std::span<const std::size_t> chunks) {
  std::uint64_t total = 0;
  for (const std::size_t place : chunks) total += index.chunks[place].storedSize;
  return total;
}

Result<std::string> completeRebuild(const ChunkIndex& index, const LocalChunks& local, const OpenFile& rebuilt,
                                    ChunkSupply& supply) {
  const std::vector<std::uint64_t> offsets = chunkOffsets(index);
  const std::vector<std::size_t> missing = missingChunks(index, local);
  supply.ask(missing);
  // Every place of each chunk fetched, to write it there as it comes.
  std::unordered_map<Sha256Digest, std::vector<std::size_t>, DigestHash> places;
  for (const std::size_t place : missing) places[index.chunks[place].digest];
  for (std::size_t i = 0; i < index.chunks.size(); ++i) {
    if (const auto it = places.find(index.chunks[i].digest); it != places.end() && !local.placed[i]) {
      it->second.push_back(i);
    }
  }

  Sha256 whole;
  ChunkDecoder decoder;
  std::vector<char> block(std::size_t{4} << 20);
  std::vector<bool> written = local.placed;
  std::size_t next = 0;  // the next chunk fetched, in `missing`
  std::uint64_t hashed = 0;
  // What is already in place from `hashed` up to `end`, read back and hashed.
  const auto hashWritten = [&](std::uint64_t end) -> Status {
    while (hashed < end) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - hashed));
      auto read = rebuilt.readAt(hashed, std::span(block.data(), want));
      if (!read) return std::unexpected(read.error());
      if (*read != want) return fail("the rebuilt file ended before its " + std::to_string(index.fileSize) + " bytes");
      whole.update(std::string_view(block.data(), want));
      hashed += want;
    }
    return {};
  };
  for (std::size_t i = 0; i < index.chunks.size(); ++i) {
    if (written[i]) continue;
    if (Status before = hashWritten(offsets[i]); !before) return std::unexpected(before.error());
    // The first place of a chunk the local files lack: it comes now, in the order asked.
    if (next == missing.size() || missing[next] != i) return fail("the rebuilt file lost its place");  // never so
    const ChunkRecord& chunk = index.chunks[i];
    ++next;
    auto stored = supply.take(i);
    if (!stored) return std::unexpected(stored.error());
    auto bytes = decoder.decode(chunk, *stored);
    if (!bytes) return std::unexpected(bytes.error());
    for (const std::size_t place : places.at(chunk.digest)) {
      if (Status put = rebuilt.writeAt(offsets[place], *bytes); !put) return std::unexpected(put.error());
      written[place] = true;
    }
    whole.update(*bytes);
    hashed += chunk.size;
  }
  if (Status rest = hashWritten(index.fileSize); !rest) return std::unexpected(rest.error());
  std::string digest = whole.hexDigest();
  if (digest.empty()) return fail("the rebuilt file cannot be hashed: the system's SHA-256 failed");
  return digest;
}

}  // namespace zentaria
