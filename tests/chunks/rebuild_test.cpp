#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chunks/chunk_assembly.h"
#include "chunks/chunk_codec.h"
#include "core/file_replacement.h"
#include "support/chunked_file.h"
#include "support/file_tree.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

// The store of a chunked file, as a server would give its chunks, recording what is asked (from
// any thread) and taken; `answer` may give other bytes for a chunk.
class StoreSupply final : public ChunkSupply {
 public:
  explicit StoreSupply(const test::ChunkedFile& file) : file_(file) {}

  void ask(std::span<const std::size_t> chunks) override {
    const std::lock_guard lock(mutex_);
    asked_.insert(chunks.begin(), chunks.end());
  }
  Result<std::string> take(std::size_t place) override {
    taken.push_back(place);
    std::string stored = file_.store.at(chunkStorePath(file_.decoded.chunks[place]));
    if (answer) return answer(place, std::move(stored));
    return stored;
  }
  std::set<std::size_t> asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }

  std::vector<std::size_t> taken;
  std::function<Result<std::string>(std::size_t, std::string)> answer;

 private:
  const test::ChunkedFile& file_;
  std::mutex mutex_;
  std::set<std::size_t> asked_;
};

// A new version rebuilt from old ones: what they hold, placed; the rest, fetched.
class Rebuild : public testing::Test {
 protected:
  // `newer` rebuilt from `sources` (written as files): the outcome, its file's text in
  // rebuiltText(). `change` may alter what the supply gives; `worth` decides as the sync would.
  Result<std::optional<Rebuilt>> rebuild(
      const std::string& newer, const std::vector<std::string>& sources,
      const std::function<Result<std::string>(std::size_t, std::string)>& change = {},
      const RebuildWorth& worth = [](std::uint64_t, std::size_t) { return true; }) {
    file = test::chunkedFile(newer);
    std::vector<OpenFile> opened;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      auto source = OpenFile::openForReading(dir.write("source" + std::to_string(i), sources[i]));
      if (!source) return std::unexpected(source.error());
      opened.push_back(std::move(*source));
    }
    std::vector<const OpenFile*> pointers;
    pointers.reserve(opened.size());
    for (const OpenFile& source : opened) pointers.push_back(&source);
    // The staged file of a replacement, as the sync rebuilds into.
    begun.reset();
    auto created = FileReplacement::begin((dir.path() / "rebuilt").string());
    if (!created) return std::unexpected(created.error());
    begun.emplace(std::move(*created));
    if (Status room = begun->file.reserve(file.decoded.fileSize); !room) return std::unexpected(room.error());
    supply.emplace(file);
    supply->answer = change;
    auto rebuilt = rebuildFile(file.decoded, pointers, begun->file, *supply, 4, worth);
    if (!rebuilt) {
      failedInFile = rebuilt.error().inFile;
      return std::unexpected(rebuilt.error().error);
    }
    return *rebuilt;
  }

  std::string rebuiltText() {
    std::string text(file.decoded.fileSize, '\0');
    const auto read = begun->file.readAt(0, text);
    return read && *read == text.size() ? text : "";
  }

  // The chunks of the file that `older` (cut as the file was) does not hold, by their first place.
  std::set<std::size_t> lackedBy(const std::string& older) const {
    std::set<Sha256Digest> held;
    for (const ChunkRecord& chunk : test::chunkedFile(older).decoded.chunks) held.insert(chunk.digest);
    std::set<std::size_t> lacked;
    std::set<Sha256Digest> seen;
    for (std::size_t place = 0; place < file.decoded.chunks.size(); ++place) {
      const Sha256Digest& digest = file.decoded.chunks[place].digest;
      if (!held.contains(digest) && seen.insert(digest).second) lacked.insert(place);
    }
    return lacked;
  }

  test::TempDir dir;
  test::ChunkedFile file;
  std::optional<FileReplacement::Begun> begun;
  std::optional<StoreSupply> supply;
  bool failedInFile = false;
};

TEST_F(Rebuild, TheOldFileGivesWhatItHoldsAndTheRestIsFetched) {
  const std::string older = test::mixedBytes(1 << 20, 20);
  std::string newer = older;
  newer.replace(300'000, 20'000, test::mixedBytes(20'000, 21));  // rewritten in place
  newer.insert(700'000, test::mixedBytes(30'000, 22));           // inserted
  newer.erase(100'000, 10'000);                                  // cut out
  const auto rebuilt = rebuild(newer, {older});
  ASSERT_TRUE(rebuilt) << rebuilt.error().message;
  ASSERT_TRUE(*rebuilt);
  EXPECT_EQ((*rebuilt)->digest, test::digestOf(newer));
  EXPECT_EQ(rebuiltText(), newer);
  // Exactly the chunks the changes touched are fetched, each once, in order, each asked first.
  const std::set<std::size_t> lacked = lackedBy(older);
  ASSERT_FALSE(lacked.empty());
  EXPECT_EQ(supply->taken, std::vector<std::size_t>(lacked.begin(), lacked.end()));
  const std::set<std::size_t> asked = supply->asked();
  EXPECT_TRUE(std::includes(asked.begin(), asked.end(), lacked.begin(), lacked.end()));
  EXPECT_LT((*rebuilt)->fetchedBytes, 150'000u) << "of " << newer.size();
  EXPECT_GT((*rebuilt)->placedBytes, newer.size() * 8 / 10);
}

TEST_F(Rebuild, AChunkMetTwiceIsFetchedOnceAndWrittenAtEachPlace) {
  const std::string block = test::mixedBytes(40'000, 30);
  const std::string newer = block + test::mixedBytes(50'000, 31) + block + std::string(200'000, '\0') + block;
  const auto rebuilt = rebuild(newer, {test::mixedBytes(100'000, 32)});
  ASSERT_TRUE(rebuilt && *rebuilt) << (rebuilt ? "not worth it" : rebuilt.error().message);
  EXPECT_EQ(rebuiltText(), newer);
  std::set<Sha256Digest> distinct;
  for (const std::size_t place : supply->taken) EXPECT_TRUE(distinct.insert(file.decoded.chunks[place].digest).second);
  EXPECT_LT(supply->taken.size(), file.decoded.chunks.size());
}

// What a rebuild killed midway left: the new file's chunks at their places, zeros elsewhere.
TEST_F(Rebuild, AnUnfinishedRebuildsChunksAreUsedToo) {
  const std::string older = test::mixedBytes(600'000, 40);
  const std::string newer = test::mixedBytes(600'000, 41);  // nothing in common with the old file
  std::string unfinished(newer.size(), '\0');
  const std::size_t half = newer.size() / 2;
  unfinished.replace(0, half, newer.substr(0, half));
  const auto rebuilt = rebuild(newer, {older, unfinished});
  ASSERT_TRUE(rebuilt && *rebuilt) << (rebuilt ? "not worth it" : rebuilt.error().message);
  EXPECT_EQ(rebuiltText(), newer);
  EXPECT_GT((*rebuilt)->placedBytes, half * 8 / 10);
  EXPECT_LT(supply->taken.size(), file.decoded.chunks.size() * 7 / 10);
}

// Once the sources are read, the rebuild goes on only where it is worth the chunks it lacks.
TEST_F(Rebuild, ARebuildNotWorthItsChunksGivesNothing) {
  const std::string older = test::mixedBytes(400'000, 60);
  const std::string newer = test::mixedBytes(400'000, 61);
  std::uint64_t weighedBytes = 0;
  std::size_t weighedChunks = 0;
  const auto rebuilt = rebuild(newer, {older}, {}, [&](std::uint64_t bytes, std::size_t chunks) {
    weighedBytes = bytes;
    weighedChunks = chunks;
    return false;
  });
  ASSERT_TRUE(rebuilt) << rebuilt.error().message;
  EXPECT_FALSE(*rebuilt);
  EXPECT_EQ(weighedChunks, file.decoded.chunks.size());
  EXPECT_GT(weighedBytes, 300'000u);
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
      {"other bytes",
       [](std::size_t, std::string stored) -> Result<std::string> {
         stored[stored.size() / 2] ^= 1;
         return stored;
       },
       "holds other bytes than its name says"},
      {"bytes of another size",
       [](std::size_t, const std::string& stored) -> Result<std::string> { return stored + "x"; }, "came with"},
      {"a failure of the supply",
       [](std::size_t, const std::string&) -> Result<std::string> { return fail("sunucu hatası: 404 Not Found"); },
       "sunucu hatası: 404 Not Found"},
  };
  for (const Case& c : cases) {
    const auto rebuilt = rebuild(newer, {older}, c.answer);
    ASSERT_FALSE(rebuilt) << c.what;
    EXPECT_NE(rebuilt.error().message.find(c.says), std::string::npos) << c.what << ": " << rebuilt.error().message;
    EXPECT_FALSE(failedInFile) << c.what << ": the chunks failed, not the file";
  }
}

TEST(ChunkDecoder, GivesTheChunkOnlyAsItsRecordSays) {
  const std::string bytes = std::string(20'000, 'a') + "kılıç";
  ChunkCompressor compressor(3);
  const auto frame = compressor.compress(bytes);
  ASSERT_TRUE(frame);
  ChunkRecord chunk{sha256Of(bytes), static_cast<std::uint32_t>(bytes.size()),
                    static_cast<std::uint32_t>(frame->size()), ChunkEncoding::Zstd};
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
