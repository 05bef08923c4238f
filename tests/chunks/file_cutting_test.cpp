/*
 * Checks cutFile, which cuts an open file into pieces on several threads and hands each piece to a
 * visitor. The expected cuts come from running ChunkCutter over the same bytes in memory on one
 * thread. The visitor compares the bytes it is given with the source and records piece sizes by
 * offset, so both the returned list and the visits are checked. A second test makes the read, then
 * the visitor, fail and looks for that error in the result.
 */
#include "chunks/file_cutting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/chunked_file.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// One pass of the cutter from the start, as the publisher's index lists it.
std::vector<FilePiece> onePass(std::string_view content, const ChunkParameters& parameters) {
  const ChunkCutter cutter(parameters);
  std::vector<FilePiece> pieces;
  for (std::size_t at = 0; at < content.size();) {
    // The cutter is given all that is left, not a fixed window, so each cut depends only on the
    // bytes from the last cut on. The length must be above zero or the loop would never end.
    const std::size_t length =
        cutter.next({reinterpret_cast<const std::uint8_t*>(content.data()) + at, content.size() - at});
    pieces.push_back(FilePiece{at, static_cast<std::uint32_t>(length)});
    at += length;
  }
  return pieces;
}

// Threads that each cut a stretch must give the cuts of one pass: the launcher finds a chunk only
// where its cuts are the publisher's. Stretches are 16 MiB at least, so the files here span a few,
// with runs of one byte (cut only at the largest size) across their ends.
TEST(FileCutting, ThreadsCutAsOnePassDoes) {
  test::TempDir dir;
  const std::string mixed = test::mixedBytes(40 << 20, 9);
  std::string runs = test::mixedBytes(50 << 20, 10);
  // Each run starts 700,000 bytes before its mark and ends 800,000 after it. The replacement is as
  // long as what it replaces, so the file stays 50 MiB.
  for (const std::size_t at : {std::size_t{16} << 20, std::size_t{33} << 20})
    runs.replace(at - 700'000, 1'500'000, 1'500'000, '\0');
  // `content` is a view into `mixed` or `runs`, so both must be complete before the table is built
  // and outlive it.
  struct Case {
    const char* what;
    std::string_view content;
    ChunkParameters parameters;
    unsigned threads;
  } cases[] = {
      {"one thread", mixed, ChunkParameters{}, 1},
      {"a thread a stretch", mixed, ChunkParameters{}, 8},
      {"small chunks", mixed, test::smallChunks, 4},
      {"runs of zeros across the stretches' ends", runs, ChunkParameters{}, 8},
      {"a file of one stretch", std::string_view(mixed).substr(0, 5 << 20), ChunkParameters{}, 8},
      {"a file shorter than a chunk", std::string_view(mixed).substr(0, 1000), ChunkParameters{}, 8},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("file", std::string(c.content));
    auto file = OpenFile::openForReading(path);
    ASSERT_TRUE(file) << file.error().message;
    std::mutex mutex;
    std::map<std::uint64_t, std::uint32_t> seen;
    const auto cut =
        cutFile(*file, c.content.size(), c.parameters, c.threads,
                [&](const FilePiece& piece, std::span<const std::uint8_t> bytes, std::size_t) -> Status {
                  EXPECT_EQ(bytes.size(), piece.size);
                  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(),
                                         reinterpret_cast<const std::uint8_t*>(c.content.data()) + piece.offset));
                  // The visitor may run on several threads at once, and the map is shared between
                  // them.
                  const std::lock_guard lock(mutex);
                  seen[piece.offset] = piece.size;
                  return {};
                });
    ASSERT_TRUE(cut) << c.what << ": " << cut.error().message;
    // The order counts too: pieces must come back by rising offset, whichever thread finished
    // first.
    EXPECT_EQ(*cut, onePass(c.content, c.parameters)) << c.what;
    // An offset never visited reads as 0 here, which no piece's size equals.
    for (const FilePiece& piece : *cut) EXPECT_EQ(seen[piece.offset], piece.size) << c.what << ": a piece unseen";
  }
}

TEST(FileCutting, FailsWithTheReadOrTheVisitor) {
  test::TempDir dir;
  const std::string content = test::mixedBytes(300 * 1024, 12);
  auto file = OpenFile::openForReading(dir.write("file", content));
  ASSERT_TRUE(file);
  // Claims 307,210 bytes of a file that holds 307,200, so the read runs out before the end.
  const auto shorter =
      cutFile(*file, content.size() + 10, test::smallChunks, 2, [](auto&&, auto&&, auto&&) -> Status { return {}; });
  ASSERT_FALSE(shorter);
  EXPECT_NE(shorter.error().message.find("ended before"), std::string::npos) << shorter.error().message;
  // The size is right this time, leaving the visitor as the only cause of failure; its message
  // must come back unchanged.
  const auto refused = cutFile(*file, content.size(), test::smallChunks, 2,
                               [](auto&&, auto&&, auto&&) -> Status { return fail("the visitor says no"); });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the visitor says no");
}

}  // namespace
}  // namespace zentaria
