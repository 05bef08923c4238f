#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chunks/chunk_assembly.h"
#include "chunks/chunk_codec.h"
#include "chunks/local_chunks.h"
#include "core/file_replacement.h"
#include "support/chunked_file.h"
#include "support/file_tree.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// The store of a chunked file, as a server would give its chunks, recording what is asked and
// taken; `answer` may give other bytes for a chunk.
class StoreSupply final : public ChunkSupply {
 public:
  explicit StoreSupply(const test::ChunkedFile& file) : file_(file) {}

  void ask(std::span<const std::size_t> chunks) override { asked.assign(chunks.begin(), chunks.end()); }
  Result<std::string> take(std::size_t place) override {
    taken.push_back(place);
    std::string stored = file_.store.at(chunkStorePath(file_.decoded.chunks[place]));
    if (answer) return answer(place, std::move(stored));
    return stored;
  }

  std::vector<std::size_t> asked;
  std::vector<std::size_t> taken;
  std::function<Result<std::string>(std::size_t, std::string)> answer;

 private:
  const test::ChunkedFile& file_;
};

// A new version rebuilt from an old one: what the old file holds, placed; the rest, fetched.
class Rebuild : public testing::Test {
 protected:
  // `newer` rebuilt from `sources` (written as files), the rebuilt file's text and the outcome.
  Result<std::string> rebuild(const std::string& newer, const std::vector<std::string>& sources, StoreSupply* given = nullptr) {
    file = test::chunkedFile(newer);
    std::vector<OpenFile> opened;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      auto source = OpenFile::openForReading(dir.write("source" + std::to_string(i), sources[i]));
      if (!source) return std::unexpected(source.error());
      opened.push_back(std::move(*source));
    }
    std::vector<const OpenFile*> pointers;
    for (const OpenFile& source : opened) pointers.push_back(&source);
    // The staged file of a replacement, as the sync rebuilds into.
    begun.reset();
    auto created = FileReplacement::begin((dir.path() / "rebuilt").string());
    if (!created) return std::unexpected(created.error());
    begun.emplace(std::move(*created));
    if (Status room = begun->file.reserve(file.decoded.fileSize); !room) return std::unexpected(room.error());
    auto placed = placeLocalChunks(file.decoded, pointers, begun->file, 4);
    if (!placed) return std::unexpected(placed.error());
    local = *placed;
    supply.emplace(file);
    StoreSupply& used = given != nullptr ? *given : *supply;
    return completeRebuild(file.decoded, local, begun->file, used);
  }

  std::string rebuiltText() {
    std::string text(file.decoded.fileSize, '\0');
    const auto read = begun->file.readAt(0, text);
    return read && *read == text.size() ? text : "";
  }

  test::TempDir dir;
  test::ChunkedFile file;
  LocalChunks local;
  std::optional<FileReplacement::Begun> begun;
  std::optional<StoreSupply> supply;
};

TEST_F(Rebuild, TheOldFileGivesWhatItHoldsAndTheRestIsFetched) {
  const std::string older = test::mixedBytes(1 << 20, 20);
  std::string newer = older;
  newer.replace(300'000, 20'000, test::mixedBytes(20'000, 21));  // rewritten in place
  newer.insert(700'000, test::mixedBytes(30'000, 22));             // inserted
  newer.erase(100'000, 10'000);                                    // cut out
  const auto digest = rebuild(newer, {older});
  ASSERT_TRUE(digest) << digest.error().message;
  EXPECT_EQ(*digest, test::digestOf(newer));
  EXPECT_EQ(rebuiltText(), newer);
  // Only the chunks the changes touched are fetched, each once, in the index's order.
  EXPECT_EQ(supply->taken, supply->asked);
  EXPECT_EQ(supply->asked, missingChunks(file.decoded, local));
  EXPECT_FALSE(supply->asked.empty());
  EXPECT_LT(storedBytesOf(file.decoded, supply->asked), 150'000u) << "of " << newer.size();
  EXPECT_GT(local.placedBytes, newer.size() * 8 / 10);
}

TEST_F(Rebuild, AChunkMetTwiceIsFetchedOnceAndWrittenAtEachPlace) {
  const std::string block = test::mixedBytes(40'000, 30);
  const std::string newer = block + test::mixedBytes(50'000, 31) + block + std::string(200'000, '\0') + block;
  const auto digest = rebuild(newer, {test::mixedBytes(100'000, 32)});
  ASSERT_TRUE(digest) << digest.error().message;
  EXPECT_EQ(rebuiltText(), newer);
  std::set<Sha256Digest> distinct;
  for (const std::size_t place : supply->taken) EXPECT_TRUE(distinct.insert(file.decoded.chunks[place].digest).second);
  EXPECT_LT(supply->taken.size(), file.decoded.chunks.size());
}

// What a rebuild killed midway left: the new file's chunks at their places, zeros elsewhere.
TEST_F(Rebuild, AnUnfinishedRebuildsChunksAreUsedToo) {
  const std::string older = test::mixedBytes(600'000, 40);
  std::string newer = test::mixedBytes(600'000, 41);  // nothing in common with the old file
  const test::ChunkedFile whole = test::chunkedFile(newer);
  std::string unfinished(newer.size(), '\0');
  const std::size_t half = newer.size() / 2;
  unfinished.replace(0, half, newer.substr(0, half));
  const auto digest = rebuild(newer, {older, unfinished});
  ASSERT_TRUE(digest) << digest.error().message;
  EXPECT_EQ(rebuiltText(), newer);
  EXPECT_GT(local.placedBytes, half * 8 / 10);
  EXPECT_LT(supply->taken.size(), whole.decoded.chunks.size() * 7 / 10);
}

TEST_F(Rebuild, AChunkThatIsNotWhatItsIndexSaysEndsIt) {
  const std::string older = test::mixedBytes(300'000, 50);
  std::string newer = older;
  newer.replace(100'000, 5'000, test::mixedBytes(5'000, 51));
  struct Case {
    const char* what;
    std::function<Result<std::string>(std::size_t, std::string)> answer;
    const char* says;
  } cases[] = {
      {"other bytes", [](std::size_t, std::string stored) -> Result<std::string> {
         stored[stored.size() / 2] ^= 1;
         return stored;
       }, "holds other bytes than its name says"},
      {"bytes of another size", [](std::size_t, std::string stored) -> Result<std::string> { return stored + "x"; },
       "came with"},
      {"a failure of the supply", [](std::size_t, std::string) -> Result<std::string> { return fail("sunucu hatası: 404 Not Found"); },
       "sunucu hatası: 404 Not Found"},
  };
  for (const Case& c : cases) {
    StoreSupply* failing = nullptr;
    test::ChunkedFile forSupply = test::chunkedFile(newer);
    StoreSupply own(forSupply);
    own.answer = c.answer;
    failing = &own;
    const auto digest = rebuild(newer, {older}, failing);
    ASSERT_FALSE(digest) << c.what;
    EXPECT_NE(digest.error().message.find(c.says), std::string::npos) << c.what << ": " << digest.error().message;
  }
}

TEST(ChunkDecoder, GivesTheChunkOnlyAsItsRecordSays) {
  const std::string bytes = std::string(20'000, 'a') + "kılıç";
  ChunkCompressor compressor(3);
  const auto frame = compressor.compress(bytes);
  ASSERT_TRUE(frame);
  ChunkRecord chunk{sha256Of(bytes), static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(frame->size()),
                    ChunkEncoding::Zstd};
  ChunkDecoder decoder;
  EXPECT_EQ(decoder.decode(chunk, *frame).value_or(""), bytes);
  ChunkRecord larger = chunk;
  larger.size += 1;  // a frame that decodes to another size than the record's
  EXPECT_FALSE(decoder.decode(larger, *frame));
  std::string broken = *frame;
  broken[broken.size() - 3] ^= 0x55;
  EXPECT_FALSE(decoder.decode(chunk, broken));
  ChunkRecord raw{sha256Of(bytes), static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(bytes.size()),
                  ChunkEncoding::Raw};
  EXPECT_EQ(decoder.decode(raw, bytes).value_or(""), bytes);
  EXPECT_FALSE(compressor.compress(test::mixedBytes(10'000, 1)));  // random bytes are stored raw
}

}  // namespace
}  // namespace zentaria
