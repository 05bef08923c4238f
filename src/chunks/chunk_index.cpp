/*
 * Writes and reads the binary text of a chunk index, and names the place of each chunk in the
 * store. Decoding goes through the header first, whose checks bound the chunk count before memory
 * is taken for the records, and then checks the records one by one and their sum. A text that
 * fails any check yields an error and no partial index. The encoder checks nothing, so its input
 * must already keep the rules the decoder enforces.
 */
#include "chunks/chunk_index.h"

#include <algorithm>

#include "core/hex.h"

namespace zentaria {
namespace {

constexpr std::string_view magic = "ZTCHIDX1";

void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads what put() wrote, lowest byte first: the bytes 02 01 give 0x0102. It checks no bounds, so
// the caller must have made sure of the length. The cast through unsigned char keeps a byte of
// 0x80 or more from being sign-extended over the higher ones.
std::uint64_t get(std::string_view text, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
  return value;
}

std::unexpected<Error> refused(const std::string& why) { return fail("the chunk index is " + why); }

}  // namespace

std::uint64_t largestChunkIndex(std::uint64_t fileSize, const ChunkParameters& parameters) {
  // With a minimum of 16384, a file of 100000 bytes allows 100000 / 16384 + 1 = 7 records, so 32 +
  // 7 * 41 = 319 bytes. The added one is for a last chunk shorter than the minimum; taking at
  // least 1 avoids a division by zero.
  return chunkIndexHeaderBytes + (fileSize / std::max<std::uint32_t>(parameters.min, 1) + 1) * chunkRecordBytes;
}

std::string encodeChunkIndex(const ChunkIndex& index) {
  std::string out(magic);
  out.reserve(chunkIndexHeaderBytes + index.chunks.size() * chunkRecordBytes);
  put(out, index.parameters.min, 4);
  put(out, index.parameters.average, 4);
  put(out, index.parameters.max, 4);
  put(out, index.chunks.size(), 4);
  put(out, index.fileSize, 8);
  for (const ChunkRecord& chunk : index.chunks) {
    out.append(reinterpret_cast<const char*>(chunk.digest.data()), chunk.digest.size());
    put(out, chunk.size, 4);
    put(out, chunk.storedSize, 4);
    put(out, static_cast<std::uint8_t>(chunk.encoding), 1);
  }
  return out;
}

Result<ChunkIndexHeader> decodeChunkIndexHeader(std::string_view header) {
  if (header.size() < chunkIndexHeaderBytes || header.substr(0, magic.size()) != magic) {
    return refused("not an index (its first bytes are not \"ZTCHIDX1\")");
  }
  ChunkIndexHeader decoded;
  decoded.parameters.min = static_cast<std::uint32_t>(get(header, 8, 4));
  decoded.parameters.average = static_cast<std::uint32_t>(get(header, 12, 4));
  decoded.parameters.max = static_cast<std::uint32_t>(get(header, 16, 4));
  decoded.chunks = static_cast<std::uint32_t>(get(header, 20, 4));
  decoded.fileSize = get(header, 24, 8);
  if (!decoded.parameters.valid()) return refused("cut by sizes no cutter follows");
  if (decoded.bytes() > largestChunkIndex(decoded.fileSize, decoded.parameters)) {
    return refused("longer than its file's size allows");
  }
  // An empty file has no chunks, and a file with bytes has at least one.
  if ((decoded.chunks == 0) != (decoded.fileSize == 0)) return refused("without chunks for its file");
  return decoded;
}

Result<ChunkIndex> decodeChunkIndex(std::string_view text) {
  const auto header = decodeChunkIndexHeader(text);
  if (!header) return std::unexpected(header.error());
  // The exact length keeps every read in the loop below within the text.
  if (text.size() != header->bytes()) return refused("not as long as its chunks");
  ChunkIndex index;
  index.parameters = header->parameters;
  index.fileSize = header->fileSize;
  index.chunks.resize(header->chunks);
  std::uint64_t total = 0;
  std::size_t at = chunkIndexHeaderBytes;
  for (std::size_t i = 0; i < index.chunks.size(); ++i, at += chunkRecordBytes) {
    ChunkRecord& chunk = index.chunks[i];
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data() + at), chunk.digest.size(), chunk.digest.begin());
    chunk.size = static_cast<std::uint32_t>(get(text, at + 32, 4));
    chunk.storedSize = static_cast<std::uint32_t>(get(text, at + 36, 4));
    const auto encoding = static_cast<std::uint8_t>(text[at + 40]);
    const bool last = i + 1 == index.chunks.size();
    // Only the last chunk may be below the minimum, as it ends where the file does, but even that
    // one cannot be empty.
    if (chunk.size == 0 || chunk.size > index.parameters.max || (!last && chunk.size < index.parameters.min)) {
      return refused("cut into a chunk of " + std::to_string(chunk.size) + " bytes");
    }
    if (encoding == static_cast<std::uint8_t>(ChunkEncoding::Raw)) {
      if (chunk.storedSize != chunk.size) return refused("wrong about a raw chunk's stored size");
    } else if (encoding == static_cast<std::uint8_t>(ChunkEncoding::Zstd)) {
      if (chunk.storedSize == 0 || chunk.storedSize >= chunk.size) {
        return refused("wrong about a compressed chunk's stored size");
      }
    } else {
      return refused("naming an encoding it does not know (" + std::to_string(encoding) + ")");
    }
    // The byte is cast only once it has matched a known encoding.
    chunk.encoding = static_cast<ChunkEncoding>(encoding);
    // This cannot overflow: fewer than 2^32 chunks of at most 4 MiB stay below 2^54.
    total += chunk.size;
  }
  if (total != index.fileSize) return refused("not adding up to its file's size");
  return index;
}

std::string chunkStorePath(const ChunkRecord& chunk) {
  const std::string hex = toHex(chunk.digest);
  return hex.substr(0, 2) + "/" + hex + (chunk.encoding == ChunkEncoding::Zstd ? ".zst" : "");
}

std::string chunkAddress(std::string_view indexURL, const ChunkRecord& chunk) {
  // The query and fragment go first, since a slash in them would be taken for the folder's end:
  // "files/a.idx?v=1/2" gives "files/". An address without a slash gives the store path alone.
  const std::string_view path = indexURL.substr(0, indexURL.find_first_of("?#"));
  const std::size_t slash = path.rfind('/');
  return std::string(path.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) + chunkStorePath(chunk);
}

}  // namespace zentaria
