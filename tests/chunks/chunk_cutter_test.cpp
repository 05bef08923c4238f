#include "chunks/chunk_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "support/chunked_file.h"

namespace zentaria {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Where one pass of the cutter ends each chunk of `content`.
std::vector<std::size_t> cutsOf(std::string_view content, const ChunkParameters& parameters) {
  const ChunkCutter cutter(parameters);
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < content.size();) {
    at += cutter.next(bytesOf(content.substr(at)));
    cuts.push_back(at);
  }
  return cuts;
}

// The cuts are part of the store's format: a store's chunks are those of every release cut so,
// and a launcher that cut otherwise would find none of them in its files.
TEST(ChunkCutter, CutsWhereTheFormatSays) {
  const std::string content = test::mixedBytes(1 << 20, 7);
  const std::vector<std::size_t> cuts = cutsOf(content, ChunkParameters{});
  const std::vector<std::size_t> expected = {33613,  112119, 185305, 263456, 337721, 408744, 492254, 559739,
                                             593366, 661530, 753469, 833743, 900602, 975012, 1048576};
  EXPECT_EQ(cuts, expected);
}

TEST(ChunkCutter, EveryChunkButTheLastIsWithinItsSizes) {
  for (const ChunkParameters parameters : {ChunkParameters{}, test::smallChunks, ChunkParameters{4096, 4096, 4096}}) {
    const std::string content = test::mixedBytes(3 << 20, 11);
    const std::vector<std::size_t> cuts = cutsOf(content, parameters);
    std::size_t before = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      const std::size_t size = cuts[i] - before;
      EXPECT_LE(size, parameters.max);
      if (i + 1 < cuts.size()) {
        EXPECT_GE(size, parameters.min);
      }
      before = cuts[i];
    }
    // Aimed at the average: within a factor of two of it over a few MiB.
    const double average = static_cast<double>(content.size()) / static_cast<double>(cuts.size());
    EXPECT_GT(average, parameters.average / 2.0);
    EXPECT_LT(average, parameters.average * 2.0);
  }
}

// The point of cutting by content: bytes put in near the start move the cuts next to them only,
// so the rest of the file is cut into the same chunks as before.
TEST(ChunkCutter, AnInsertionMovesOnlyTheCutsNearIt) {
  const std::string before = test::mixedBytes(2 << 20, 3);
  std::string after = before;
  constexpr std::size_t at = 100 * 1024;
  constexpr std::size_t inserted = 5000;
  after.insert(at, test::mixedBytes(inserted, 4));
  const std::vector<std::size_t> old = cutsOf(before, test::smallChunks);
  std::vector<std::size_t> moved = cutsOf(after, test::smallChunks);
  for (std::size_t& cut : moved) cut = cut > at + inserted ? cut - inserted : cut <= at ? cut : 0;
  std::size_t shared = 0;
  for (const std::size_t cut : old) shared += std::binary_search(moved.begin(), moved.end(), cut) ? 1 : 0;
  EXPECT_GE(shared + 4, old.size()) << "of " << old.size() << " cuts, " << shared << " stayed";
}

TEST(ChunkCutter, TakesWhatIsLeftAtTheEnd) {
  const ChunkCutter cutter(test::smallChunks);
  const std::string content = test::mixedBytes(test::smallChunks.min - 1, 5);
  EXPECT_EQ(cutter.next(bytesOf(content)), content.size());
  EXPECT_EQ(cutter.next({}), 0u);
  const std::string zeros(test::smallChunks.max * 3, '\0');
  EXPECT_EQ(cutter.next(bytesOf(zeros)), test::smallChunks.max);  // no cut in a run of one byte
}

TEST(ChunkParameters, OnlySizesACutterFollowsAreValid) {
  struct Case {
    ChunkParameters parameters;
    bool valid;
  } cases[] = {
      {{16 * 1024, 64 * 1024, 256 * 1024}, true},   {{4096, 4096, 4096}, true},
      {{4096, 4096 * 1024, 4096 * 1024}, true},     {{2048, 4096, 8192}, false},  // min below 4 KiB
      {{16 * 1024, 48 * 1024, 256 * 1024}, false},  // average not a power of two
      {{64 * 1024, 32 * 1024, 256 * 1024}, false},  {{16 * 1024, 64 * 1024, 32 * 1024}, false},
      {{16 * 1024, 64 * 1024, 8 * 1024 * 1024}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.parameters.valid(), c.valid) << c.parameters.min << "/" << c.parameters.average << "/" << c.parameters.max;
  }
}

}  // namespace
}  // namespace zentaria
