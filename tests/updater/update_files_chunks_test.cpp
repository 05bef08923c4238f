// The sync of files published as chunks: a stale file the path already leads to is rebuilt from
// what it holds and the chunks it lacks; anything wrong on that path ends in the whole download,
// whose outcome is the sync's, and the player sees what a whole download shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "process/child_process.h"
#include "support/chunked_file.h"
#include "support/eventually.h"
#include "support/file_tree.h"
#include "support/platform.h"
#include "support/test_keys.h"
#include "updater/sync_fixture.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

class ChunkedSync : public test::SyncTest {
 protected:
  // Publishes `content` whole as /files/pack and as chunks in /files/store/, and sets the
  // manifest to its one entry; `change` may alter the index and the store as served.
  void publishChunked(const std::string& content, const std::function<void(test::ChunkedFile&)>& change = {}) {
    test::ChunkedFile chunked = test::chunkedFile(content, ChunkParameters{});
    const std::string indexDigest = test::digestOf(chunked.index);
    const std::uint64_t indexSize = chunked.index.size();
    if (change) change(chunked);
    {
      const std::lock_guard lock(mutex);
      files.clear();
      downloads.clear();
      files["store/pack.index"] = chunked.index;
      for (const auto& [path, bytes] : chunked.store) files["store/" + path] = bytes;
    }
    const std::string whole = publishUrl("pack", content);
    entryChunks = R"("chunks":{"url":")" + http.url("/files/store/pack.index") + R"(","sha256":")" + indexDigest +
                  R"(","size":)" + std::to_string(indexSize) + "}";
    std::string entry = this->entry("pack", "data/pack.bin", whole, test::digestOf(content));
    entry.insert(entry.size() - 1, "," + entryChunks);
    setManifest({entry});
    published = std::move(chunked);
  }

  // The chunks asked for (not the index), each once however often the transfers ahead asked
  // again for one a connection left unanswered.
  int chunkRequests() {
    const std::lock_guard lock(mutex);
    int count = 0;
    for (const auto& [path, n] : downloads)
      count += path.starts_with("store/") && !path.ends_with(".index") && n > 0 ? 1 : 0;
    return count;
  }
  int indexRequests() { return downloadsOf("store/pack.index"); }

  std::string packOnDisk() { return test::readFile(game.path() / "data/pack.bin"); }

  std::string entryChunks;
  test::ChunkedFile published;
};

// Two versions of a 4 MiB pack: the second with a stretch rewritten and bytes put in.
const std::string& olderPack() {
  static const std::string pack = test::mixedBytes(4 << 20, 100);
  return pack;
}
const std::string& newerPack() {
  static const std::string pack = [] {
    std::string newer = olderPack();
    newer.replace(1 << 20, 50'000, test::mixedBytes(50'000, 101));
    newer.insert(3 << 20, test::mixedBytes(20'000, 102));
    return newer;
  }();
  return pack;
}

TEST_F(ChunkedSync, AChangedFileIsRebuiltFromTheChunksItLacks) {
  game.write("data/pack.bin", olderPack());
  publishChunked(newerPack());
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(packOnDisk(), newerPack());
  EXPECT_EQ(downloadsOf("pack"), 0);
  EXPECT_EQ(indexRequests(), 1);
  EXPECT_GT(chunkRequests(), 0);
  EXPECT_LE(chunkRequests(), 8) << "of " << published.decoded.chunks.size() << " chunks";
  // What the player sees is a download's, text for text and step for step.
  EXPECT_EQ(status.texts, (std::vector<std::string>{"Kontrol ediliyor: pack", "İndiriliyor: pack"}));
  EXPECT_EQ(progress.values, (std::vector<double>{0.0, 1.0, 1.0}));
  // Nothing of the rebuild stays beside it.
  EXPECT_EQ(test::fileTree(game.path() / "data").size(), 1u);
}

TEST_F(ChunkedSync, AFileUpToDateOrMissingReadsNoIndex) {
  publishChunked(newerPack());
  ASSERT_TRUE(sync().has_value());  // a first install: downloaded whole
  EXPECT_EQ(packOnDisk(), newerPack());
  EXPECT_EQ(downloadsOf("pack"), 1);
  EXPECT_EQ(indexRequests() + chunkRequests(), 0);
  ASSERT_TRUE(sync().has_value());  // up to date
  EXPECT_EQ(downloadsOf("pack"), 1);
  EXPECT_EQ(indexRequests() + chunkRequests(), 0);
}

// Each way the chunk path can fail ends in the whole download, and the sync as without chunks.
TEST_F(ChunkedSync, AnythingWrongOnTheChunkPathEndsInTheWholeDownload) {
  const auto firstMissing = [](test::ChunkedFile& chunked) -> std::string& {
    // A chunk the older pack lacks: the one the rewritten stretch begins in.
    std::uint64_t at = 0;
    for (const ChunkRecord& chunk : chunked.decoded.chunks) {
      if (at + chunk.size > (1u << 20)) return chunked.store.at(chunkStorePath(chunk));
      at += chunk.size;
    }
    return chunked.store.begin()->second;
  };
  struct Case {
    const char* what;
    std::function<void(test::ChunkedFile&)> change;
    std::function<void()> after = {};
  } cases[] = {
      {"a chunk with other bytes", [&](test::ChunkedFile& chunked) { firstMissing(chunked)[10] ^= 1; }},
      {"a chunk cut short", [&](test::ChunkedFile& chunked) { firstMissing(chunked).pop_back(); }},
      {"an index that lies about its size",
       [](test::ChunkedFile& chunked) { chunked.index += std::string(chunkRecordBytes, 'x'); }},
      {"an index of other bytes", [](test::ChunkedFile& chunked) { chunked.index[chunkIndexHeaderBytes + 5] ^= 1; }},
  };
  for (const Case& c : cases) {
    game.write("data/pack.bin", olderPack());
    publishChunked(newerPack(), c.change);
    ASSERT_TRUE(sync().has_value()) << c.what;
    EXPECT_EQ(packOnDisk(), newerPack()) << c.what;
    EXPECT_EQ(downloadsOf("pack"), 1) << c.what;
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Kontrol ediliyor: pack", "İndiriliyor: pack"})) << c.what;
  }
  // A chunk missing from the store, and the index itself.
  for (const bool index : {false, true}) {
    game.write("data/pack.bin", olderPack());
    publishChunked(newerPack());
    {
      const std::lock_guard lock(mutex);
      if (index) {
        files.erase("store/pack.index");
      } else {
        for (auto it = files.begin(); it != files.end(); ++it) {
          if (it->second == firstMissing(published)) {
            files.erase(it);
            break;
          }
        }
      }
    }
    ASSERT_TRUE(sync().has_value()) << index;
    EXPECT_EQ(packOnDisk(), newerPack());
    EXPECT_EQ(downloadsOf("pack"), 1);
  }
}

// The whole download's outcome is the sync's, failure and all.
TEST_F(ChunkedSync, WhereTheWholeDownloadFailsTooTheSyncFailsAsWithoutChunks) {
  game.write("data/pack.bin", olderPack());
  publishChunked(newerPack(), [](test::ChunkedFile& chunked) { chunked.index[chunkIndexHeaderBytes] ^= 1; });
  {
    const std::lock_guard lock(mutex);
    files.erase("pack");
  }
  const Status result = sync();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "indirme hatası (pack): sunucu hatası: 404 Not Found");
  EXPECT_EQ(packOnDisk(), olderPack());
}

// A rebuild killed midway left its staged file with the new version's first chunks in place; the
// next sync takes them from there, before that leftover is removed.
TEST_F(ChunkedSync, AKilledRebuildIsTakenUpWhereItStopped) {
  const std::string newer = test::mixedBytes(4 << 20, 200);  // nothing in common with the older
  game.write("data/pack.bin", olderPack());
  const std::string unfinished = newer.substr(0, newer.size() * 8 / 10) + std::string(newer.size() / 5 + 1, '\0');
  const std::string content = game.write("unfinished", unfinished.substr(0, newer.size()));
  auto started =
      ChildProcess::start(ZENTARIA_UNFINISHED_DOWNLOAD, {game.file("data/pack.bin"), game.file("begun"), content});
  ASSERT_TRUE(started.has_value()) << started.error().message;
  ASSERT_TRUE(test::eventually([&] { return fs::exists(game.path() / "begun"); }, std::chrono::seconds(60)));
  test::endProcess(started->id());
  (void)started->wait();

  publishChunked(newer);
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(packOnDisk(), newer);
  EXPECT_EQ(downloadsOf("pack"), 0);
  EXPECT_GT(chunkRequests(), 0);
  EXPECT_LT(chunkRequests(), static_cast<int>(published.decoded.chunks.size()) / 3);
  EXPECT_EQ(test::fileTree(game.path() / "data").size(), 1u) << "the leftover is gone";
}

// With publisher keys nothing of an index is acted on before its digest is the signed entry's: a
// tampered one asks for no chunk, and the file comes whole.
TEST_F(ChunkedSync, WithKeysATamperedIndexIsNotActedOn) {
  const ManifestTrust trust{{test::publicKeyOf(test::primaryKey)}};
  game.write("data/pack.bin", olderPack());
  publishChunked(newerPack(), [](test::ChunkedFile& chunked) {
    // Its records point at other chunks: were it read, chunks would be asked for.
    for (std::size_t i = 0; i < 4; ++i) chunked.index[chunkIndexHeaderBytes + i * chunkRecordBytes] ^= 0x40;
  });
  {
    const std::lock_guard lock(mutex);
    signature = test::signatureFile(manifest, http.url("/game"), test::tomorrow(), {&test::primaryKey});
  }
  ASSERT_TRUE(updateFiles(&progress, status, client, {}, trust).has_value());
  EXPECT_EQ(packOnDisk(), newerPack());
  EXPECT_EQ(indexRequests(), 1);
  EXPECT_EQ(chunkRequests(), 0);
  EXPECT_EQ(downloadsOf("pack"), 1);
}

// A launcher that knows nothing of chunks passes over the entry's "chunks" and syncs by its url;
// so does this one where the value is not an index it can use.
TEST_F(ChunkedSync, AnEntrysChunksAreOnlyEverAnAddition) {
  publishChunked(newerPack());
  const auto old = decodeFileList(manifest);
  ASSERT_TRUE(old.has_value());
  ASSERT_EQ(old->Files.size(), 1u);
  EXPECT_EQ(old->Files[0].URL, http.url("/files/pack"));
  EXPECT_EQ(old->Files[0].SHA256, test::digestOf(newerPack()));
  const std::string withChunks = manifest;
  for (const std::string& odd :
       {std::string(R"("chunks":"store/pack.index")"), std::string(R"("chunks":[1,2])"),
        std::string(R"("chunks":{"url":7,"sha256":"x","size":-1})"),
        std::string(R"("chunks":{"url":"u","sha256":")" + std::string(64, 'a') + R"(","size":1.5})")}) {
    game.write("data/pack.bin", olderPack());
    std::string body = withChunks;
    body.replace(body.find(entryChunks), entryChunks.size(), odd);
    setRawManifest(body, 200);
    {
      const std::lock_guard lock(mutex);
      downloads.clear();
    }
    ASSERT_TRUE(sync().has_value()) << odd;
    EXPECT_EQ(packOnDisk(), newerPack()) << odd;
    EXPECT_EQ(downloadsOf("pack"), 1) << odd;
    EXPECT_EQ(indexRequests(), 0) << odd;
  }
}

}  // namespace
}  // namespace zentaria
