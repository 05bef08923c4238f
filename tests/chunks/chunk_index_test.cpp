#include "chunks/chunk_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/chunked_file.h"

namespace zentaria {
namespace {

TEST(ChunkIndex, ItsTextDecodesToWhatWasEncoded) {
  const test::ChunkedFile file = test::chunkedFile(test::mixedBytes(300 * 1024, 1));
  ASSERT_GT(file.decoded.chunks.size(), 10u);
  EXPECT_EQ(file.index.size(), chunkIndexHeaderBytes + file.decoded.chunks.size() * chunkRecordBytes);
  EXPECT_LE(chunkRecordBytes, 48u);  // what a chunk may cost its index
  const auto decoded = decodeChunkIndex(file.index);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(*decoded, file.decoded);
  bool compressed = false;
  bool raw = false;
  for (const ChunkRecord& chunk : decoded->chunks) (chunk.encoding == ChunkEncoding::Zstd ? compressed : raw) = true;
  EXPECT_TRUE(compressed && raw) << "the text runs compress, the random bytes do not";
}

// Each way an index can be wrong, made from a good one, and what the refusal says.
TEST(ChunkIndex, AnIndexNoFileCanBeRebuiltFromIsRefused) {
  const test::ChunkedFile file = test::chunkedFile(test::mixedBytes(200 * 1024, 2));
  const ChunkIndex good = file.decoded;
  const auto withIndex = [&](const std::function<void(ChunkIndex&)>& change) {
    ChunkIndex index = good;
    change(index);
    return encodeChunkIndex(index);
  };
  const auto firstOf = [](ChunkEncoding encoding) {
    return [encoding](ChunkIndex& index) -> ChunkRecord& {
      for (ChunkRecord& chunk : index.chunks) {
        if (chunk.encoding == encoding) return chunk;
      }
      return index.chunks.front();
    };
  };
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"another format", "ZTCHIDX2" + file.index.substr(8), "not an index"},
      {"a header cut short", file.index.substr(0, 20), "not an index"},
      {"a record cut short", file.index.substr(0, file.index.size() - 1), "not as long as its chunks"},
      {"a byte past its records", file.index + "x", "not as long as its chunks"},
      {"sizes no cutter follows", withIndex([](ChunkIndex& index) { index.parameters.average = 3000; }),
       "cut by sizes no cutter follows"},
      {"more chunks than its file can have", withIndex([](ChunkIndex& index) { index.fileSize = 4096; }),
       "longer than its file's size allows"},
      {"an empty chunk", withIndex([](ChunkIndex& index) { index.chunks[1].size = 0; }), "cut into a chunk of 0 bytes"},
      {"a chunk past the largest",
       withIndex([](ChunkIndex& index) { index.chunks[1].size = index.parameters.max + 1; }), "cut into a chunk of"},
      {"a chunk short of the smallest, not the last",
       withIndex([](ChunkIndex& index) { index.chunks[1].size = index.parameters.min - 1; }), "cut into a chunk of"},
      {"a raw chunk stored at another size",
       withIndex([&](ChunkIndex& index) { firstOf(ChunkEncoding::Raw)(index).storedSize += 1; }),
       "wrong about a raw chunk's stored size"},
      {"a compressed chunk no smaller",
       withIndex([&](ChunkIndex& index) {
         ChunkRecord& chunk = firstOf(ChunkEncoding::Zstd)(index);
         chunk.storedSize = chunk.size;
       }),
       "wrong about a compressed chunk's stored size"},
      {"an encoding of its own", withIndex([](ChunkIndex& index) { index.chunks[0].encoding = ChunkEncoding{7}; }),
       "naming an encoding it does not know (7)"},
      {"sizes that do not add up", withIndex([](ChunkIndex& index) { index.fileSize += 1; }),
       "not adding up to its file's size"},
      {"no chunks for a file", withIndex([](ChunkIndex& index) { index.chunks.clear(); }), "without chunks"},
  };
  for (const Case& c : cases) {
    const auto decoded = decodeChunkIndex(c.text);
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_TRUE(decoded.error().message.starts_with("the chunk index is ")) << c.what << ": " << decoded.error().message;
    EXPECT_NE(decoded.error().message.find(c.says), std::string::npos) << c.what << ": " << decoded.error().message;
  }
}

TEST(ChunkIndex, ItsHeaderBoundsTheIndexBeforeTheRecordsArrive) {
  const test::ChunkedFile file = test::chunkedFile(test::mixedBytes(200 * 1024, 3));
  const auto header = decodeChunkIndexHeader(std::string_view(file.index).substr(0, chunkIndexHeaderBytes));
  ASSERT_TRUE(header) << header.error().message;
  EXPECT_EQ(header->bytes(), file.index.size());
  EXPECT_EQ(header->fileSize, 200u * 1024);
  EXPECT_LE(header->bytes(), largestChunkIndex(header->fileSize, header->parameters));
}

TEST(ChunkIndex, AChunkLivesBesideItsIndex) {
  ChunkRecord chunk;
  chunk.digest.fill(0xAB);
  chunk.digest[1] = 0x01;
  const std::string name = "ab01" + [] {
    std::string rest;
    for (int i = 0; i < 30; ++i) rest += "ab";
    return rest;
  }();
  struct Case {
    const char* index;
    ChunkEncoding encoding;
    std::string address;
  } cases[] = {
      {"https://127.0.0.1:1/store/f00.index", ChunkEncoding::Raw, "https://127.0.0.1:1/store/ab/" + name},
      {"https://127.0.0.1:1/store/f00.index", ChunkEncoding::Zstd, "https://127.0.0.1:1/store/ab/" + name + ".zst"},
      {"http://127.0.0.1:8/s/f00.index?v=1/2#x/y", ChunkEncoding::Raw, "http://127.0.0.1:8/s/ab/" + name},
  };
  for (const Case& c : cases) {
    chunk.encoding = c.encoding;
    EXPECT_EQ(chunkAddress(c.index, chunk), c.address) << c.index;
  }
}

}  // namespace
}  // namespace zentaria
