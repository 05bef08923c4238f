#include "manifest_builder.h"
#include "manifest_signer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "chunked_release.h"
#include "core/base64.h"
#include "core/hex.h"
#include "process/child_process.h"
#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/recording_sinks.h"
#include "support/results.h"
#include "support/run_and_wait.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"
#include "support/working_dir.h"
#include "updater/manifest.h"
#include "updater/manifest_trust.h"
#include "updater/update_files.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

class MkManifest : public testing::Test {
 protected:
  MkManifest() {
    for (const auto& [path, content] :
         std::map<std::string, std::string>{{"Zentar.exe", "game"},
                                            {"data/maps/world map.pak", std::string(300'000, 'w')},
                                            {"data/çğıİöşü/dosya #1.dat", "türkçe"},
                                            {"data/empty.dat", ""},
                                            {"notes.bak", "excluded"},
                                            {"data/old/x.bak", "excluded"}}) {
      published.write(path, content);
    }
  }
  test::TempDir published;
};

TEST_F(MkManifest, ItsManifestSyncsTheTree) {
  ManifestOptions options{published.path(), "http://127.0.0.1:1/game/", {"*.bak", "filelist.json"}, {}};
  test::HttpServer http;
  ASSERT_TRUE(http.server().set_mount_point("/game", published.path().string()));
  http.start();
  options.baseURL = http.url("/game/");
  const auto manifest = buildManifest(options);
  ASSERT_TRUE(manifest.has_value()) << manifest.error().message;
  EXPECT_EQ(manifest->skippedEmpty, std::vector<std::string>{"data/empty.dat"});
  published.write("filelist.json", manifest->json);

  const auto list = decodeFileList(manifest->json);
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> paths;
  for (const FileEntry& e : list->Files) paths.push_back(e.Path);
  EXPECT_EQ(paths, (std::vector<std::string>{"Zentar.exe", "data/maps/world map.pak", "data/çğıİöşü/dosya #1.dat"}));
  EXPECT_EQ(list->Files[1].URL, http.url("/game/data/maps/world%20map.pak"));

  test::TempDir game;
  game.write("launcher.ini", "[Server]\nBaseURL = `" + http.url("/game") + "`\n");
  {
    const test::WorkingDirectory cwd(game.path());
    test::RecordingStatus status;
    const Status synced = updateFiles(nullptr, status);
    ASSERT_TRUE(synced.has_value()) << synced.error().message;
  }
  auto expected = test::fileTree(published.path());
  for (const char* gone : {"filelist.json", "notes.bak", "data/old/x.bak", "data/empty.dat"}) expected.erase(gone);
  auto actual = test::fileTree(game.path());
  actual.erase("launcher.ini");
  EXPECT_EQ(actual, expected);
}

// Files are hashed by several readers at once; each digest still lands on its own file's entry,
// in path order, and progress ends on the whole count.
TEST(MkManifestHashing, ManyFilesKeepTheirOrderAndTheirDigests) {
  const test::TempDir tree;
  std::map<std::string, std::string> digests;
  for (int i = 0; i < 2500; ++i) {
    const std::string name = "d" + std::to_string(i % 7) + "/f" + std::to_string(i);
    const std::string content =
        std::string(static_cast<std::size_t>(1 + (i * 37) % 5000), static_cast<char>('a' + i % 26)) + std::to_string(i);
    tree.write(name, content);
    digests[name] = test::digestOf(content);
  }
  std::vector<std::pair<std::size_t, std::size_t>> reports;
  const auto built = buildManifest({tree.path(), "https://u.example", {}, [&](std::size_t done, std::size_t total) {
                                      reports.emplace_back(done, total);
                                    }});
  ASSERT_TRUE(built.has_value()) << built.error().message;
  const auto list = decodeFileList(built->json);
  ASSERT_TRUE(list.has_value());
  std::vector<std::pair<std::string, std::string>> listed;
  for (const FileEntry& e : list->Files) listed.emplace_back(e.Path, e.SHA256);
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>(digests.begin(), digests.end())));
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_EQ(reports.back(), std::make_pair(std::size_t{2500}, std::size_t{2500}));
}

TEST_F(MkManifest, RefusesWhatItCannotPublish) {
  EXPECT_EQ(test::errorOf(buildManifest({published.path(), "ftp://host/game", {}, {}})),
            "base URL \"ftp://host/game\" is not an http or https address with a host");
  EXPECT_EQ(test::errorOf(buildManifest({published.path(), "https:///game", {}, {}})),
            "base URL \"https:///game\" is not an http or https address with a host");
  EXPECT_EQ(test::errorOf(buildManifest({published.path(), "https://u.example/my game", {}, {}})),
            "base URL \"https://u.example/my game\" holds a blank (character 21), which no address may: write it "
            "as %20");
  fs::create_symlink(published.path() / "missing", published.path() / "data/broken.dat");
  EXPECT_EQ(test::errorOf(buildManifest({published.path(), "https://u.example", {}, {}})),
            "cannot read data/broken.dat: No such file or directory");
}

TEST_F(MkManifest, RefusesNamesWindowsCannotHold) {
  for (const char* name : {"data/aux.dat", "CON", "data/lpt9.txt", "Zentar.exe:extra", "trailing.", "data/a?b"}) {
    const test::TempDir tree;
    tree.write("ok.dat", "ok");
    tree.write(name, "x");
    const auto built = buildManifest({tree.path(), "https://u.example", {}, {}});
    ASSERT_FALSE(built.has_value()) << name;
    EXPECT_EQ(built.error().message,
              std::string("cannot publish ") + name + ": a name Windows cannot hold, which the launcher refuses");
  }
}

// data/up leads back to the folder itself, so following links would never end.
TEST_F(MkManifest, ALinkLoopFailsWithoutAManifest) {
  fs::create_directory_symlink("..", published.path() / "data/up");
  EXPECT_EQ(test::errorOf(buildManifest({published.path(), "https://u.example", {}, {}})),
            "cannot read data/up: a symbolic link loop: it leads back to " + published.path().generic_string());
  fs::create_directory_symlink("../../data", published.path() / "data/maps/again");
  fs::remove(published.path() / "data/up");
  EXPECT_EQ(test::errorOf(buildManifest({published.path(), "https://u.example", {}, {}})),
            "cannot read data/maps/again: a symbolic link loop: it leads back to data");

  EXPECT_EQ(test::runAndWait(ZENTARIA_MKMANIFEST, {published.path().string(), "https://u.example/game"}).value(), 1);
  EXPECT_FALSE(fs::exists(published.path() / "filelist.json"));
  EXPECT_FALSE(fs::exists(published.path() / "filelist.json.partial"));
}

TEST_F(MkManifest, CommandLeavesNoHalfWrittenManifest) {
  const std::string tool = ZENTARIA_MKMANIFEST;
  ASSERT_EQ(test::runAndWait(tool, {published.path().string(), "https://u.example/game"}).value(), 0);
  const auto written = decodeFileList(test::readFile(published.path() / "filelist.json"));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->Files.size(), 5U);  // neither itself nor the empty file

  fs::remove(published.path() / "filelist.json");
  fs::create_symlink(published.path() / "missing", published.path() / "broken");
  EXPECT_EQ(test::runAndWait(tool, {published.path().string(), "https://u.example/game"}).value(), 1);
  EXPECT_FALSE(fs::exists(published.path() / "filelist.json"));
  EXPECT_FALSE(fs::exists(published.path() / "filelist.json.partial"));
}

// The publisher signs with both its keys: the signature file lands beside the manifest, is not
// listed in it, holds for the days asked for and verifies by either key alone.
TEST_F(MkManifest, SignsTheManifestItWrites) {
  const test::TempDir keys;
  const std::string primary = keys.write("primary.pem", test::primaryKey.pem);
  const std::string backup = keys.write("backup.pem", test::backupKey.pem);
  if (const auto key = SigningKey::fromPemFile(primary); !key) {
    ASSERT_NE(key.error().message.find("this build of the tool cannot sign"), std::string::npos) << key.error().message;
    GTEST_SKIP() << key.error().message;
  }
  const std::string tool = ZENTARIA_MKMANIFEST;
  ChildOptions capture;
  capture.captureOutput = true;
  auto printed = ChildProcess::start(tool, {"--public-key", primary}, capture);
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(printed->readOutput().value_or(""), toBase64(test::publicKeyOf(test::primaryKey)) + "\n");
  EXPECT_EQ(printed->wait().value_or(-1), 0);

  const auto before = std::chrono::system_clock::now();
  for (int run = 0; run < 2; ++run) {  // signing again leaves the signature out of the manifest again
    ASSERT_EQ(test::runAndWait(tool, {"--sign", primary, "--sign", backup, "--expires-in-days", "7", "--also-site",
                                      "http://mirror.example/g", published.path().string(), "https://u.example/game"})
                  .value(),
              0);
  }
  const std::string manifest = test::readFile(published.path() / "filelist.json");
  const std::string file = test::readFile(published.path() / "filelist.json.sig");
  EXPECT_EQ(manifest.find("filelist.json"), std::string::npos);
  for (const test::TestKey* key : {&test::primaryKey, &test::backupKey}) {
    const ManifestTrust trust{{test::publicKeyOf(*key)}};
    EXPECT_TRUE(checkSignatureFile(file, trust, before, "http://mirror.example/g/filelist.json").has_value());
    EXPECT_FALSE(checkSignatureFile(file, trust, before, "https://staging.example/game/filelist.json").has_value());
    const auto checked = checkSignatureFile(file, trust, before, "https://u.example/game/filelist.json");
    ASSERT_TRUE(checked.has_value()) << checked.error().message;
    EXPECT_EQ(checked->sites, (std::vector<std::string>{"https://u.example/game", "http://mirror.example/g"}));
    EXPECT_TRUE(checkSignedManifest(*checked, manifest.size(), toHex(sha256Of(manifest))).has_value());
    const double days = std::chrono::duration<double, std::ratio<86400>>(checked->expires - before).count();
    EXPECT_NEAR(days, 7.0, 0.01);
  }

  // Refused before anything is written: a lifetime out of range, four keys, a file that is no key.
  fs::remove(published.path() / "filelist.json");
  const std::string notAKey = keys.write("notes.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
  } refusals[] = {
      {{"--sign", primary, "--expires-in-days", "0"}, 2},
      {{"--sign", primary, "--expires-in-days", "367"}, 2},
      {{"--sign", primary, "--sign", backup, "--sign", primary, "--sign", backup}, 2},
      {{"--sign", notAKey}, 1},
      {{"--also-site", "http://mirror.example/g"}, 2},  // a site without a key to sign for it
      {{"--sign", primary, "--also-site", "ftp://mirror.example/g"}, 1},
  };
  for (const auto& refusal : refusals) {
    std::vector<std::string> arguments = refusal.arguments;
    arguments.insert(arguments.end(), {published.path().string(), "https://u.example/game"});
    EXPECT_EQ(test::runAndWait(tool, arguments).value(), refusal.status) << refusal.arguments.back();
    EXPECT_FALSE(fs::exists(published.path() / "filelist.json"));
  }
}

TEST(PercentEncodePath, KeepsUnreservedAndSlashes) {
  EXPECT_EQ(percentEncodePath("data/a b/ç#?%.pak"), "data/a%20b/%C3%A7%23%3F%25.pak");
  EXPECT_EQ(percentEncodePath("A-Z_a.z~0/9"), "A-Z_a.z~0/9");
}

// The store's files outside releases/, by path, with their digests.
std::map<std::string, std::string> storeContents(const test::ChunkedRelease& release) {
  auto files = test::fileTree(release.store());
  std::erase_if(files, [](const auto& file) { return file.first.starts_with("releases/"); });
  return files;
}

std::size_t releaseLists(const test::ChunkedRelease& release) {
  const auto files = test::fileTree(release.store());
  return static_cast<std::size_t>(
      std::count_if(files.begin(), files.end(), [](const auto& file) { return file.first.starts_with("releases/"); }));
}

// What the release's chunked entries name in the store: their indexes and chunks.
std::set<std::string> namedByRelease(const test::ChunkedRelease& release) {
  std::set<std::string> names;
  for (const char* path : {"data/big.pak", "data/copy.pak", "data/text.dat"}) {
    const std::string index = release.indexFile(path).filename().string();
    names.merge(test::namedBy(release.index(path), index));
  }
  return names;
}

std::set<std::string> keysOf(const std::map<std::string, std::string>& files) {
  std::set<std::string> keys;
  for (const auto& [path, digest] : files) keys.insert(path);
  return keys;
}

// `bytes` with `size` random bytes written over them at `at`.
std::string changedAt(std::string bytes, std::size_t at, unsigned seed) {
  const std::string patch = test::randomBytes(1000, seed);
  bytes.replace(at, patch.size(), patch);
  return bytes;
}

const std::string chunkedBase = "https://u.example/game";

// A release after a change in one place adds only the chunks around it and its file's new index
// to the store, and leaves every file the store held as it was.
TEST(MkManifestChunks, ASecondReleaseWritesOnlyItsNewChunks) {
  test::ChunkedRelease release;
  ASSERT_EQ(release.publish(chunkedBase), 0);
  const auto before = storeContents(release);
  const std::set<std::string> first = namedByRelease(release);
  EXPECT_EQ(keysOf(before), first);
  EXPECT_EQ(releaseLists(release), 1U);

  release.folder.write("data/big.pak", changedAt(test::randomBytes(1'200'000, 1), 600'000, 7));
  ASSERT_EQ(release.publish(chunkedBase), 0);
  const auto after = storeContents(release);
  for (const auto& [path, digest] : before) {
    ASSERT_TRUE(after.contains(path)) << path;
    EXPECT_EQ(after.at(path), digest) << path << " was written again";
  }
  std::set<std::string> added;
  for (const auto& [path, digest] : after) {
    if (!before.contains(path)) added.insert(path);
  }
  std::set<std::string> expected;
  for (const std::string& name : namedByRelease(release)) {
    if (!first.contains(name)) expected.insert(name);
  }
  EXPECT_EQ(added, expected);
  EXPECT_TRUE(added.contains(release.indexFile("data/big.pak").filename().string()));
  EXPECT_GE(added.size(), 2U);       // the index and a chunk at least
  EXPECT_LE(added.size(), 1U + 3U);  // and no more than the chunks around the change
  EXPECT_EQ(releaseLists(release), 2U);
}

// Pruned to the newest two releases, the store holds exactly what their entries name: what only
// the first named is gone, and so is its list.
TEST(MkManifestChunks, PruningKeepsWhatTheNewestReleasesNameAndNothingElse) {
  test::ChunkedRelease release;
  ASSERT_EQ(release.publish(chunkedBase), 0);
  const std::set<std::string> first = namedByRelease(release);
  // Both copies changed in one place, then one of them in another.
  const std::string second = changedAt(test::randomBytes(1'200'000, 1), 200'000, 8);
  release.folder.write("data/big.pak", second);
  release.folder.write("data/copy.pak", second);
  ASSERT_EQ(release.publish(chunkedBase), 0);
  const std::set<std::string> secondNames = namedByRelease(release);
  release.folder.write("data/big.pak", changedAt(second, 900'000, 9));
  release.folder.write("data/text.dat", "new notes\n" + test::textBytes(500'000));
  ASSERT_EQ(release.publish(chunkedBase, true, {"--keep-releases", "2"}), 0);
  std::set<std::string> kept = namedByRelease(release);
  kept.insert(secondNames.begin(), secondNames.end());

  EXPECT_EQ(keysOf(storeContents(release)), kept);
  EXPECT_EQ(releaseLists(release), 2U);
  std::set<std::string> gone;
  std::set_difference(first.begin(), first.end(), kept.begin(), kept.end(), std::inserter(gone, gone.end()));
  EXPECT_FALSE(gone.empty()) << "the first release named nothing the later ones do not";

  // Pruned again to one: the second release's own chunks go too.
  ASSERT_EQ(release.publish(chunkedBase, true, {"--keep-releases", "1"}), 0);
  EXPECT_EQ(keysOf(storeContents(release)), namedByRelease(release));
  EXPECT_EQ(releaseLists(release), 1U);
}

// The store inside the folder is served with it but is no part of the release; each large file's
// entry names its index, which a launcher without chunks passes over: it lists the very entries
// of the same release made without chunks.
TEST(MkManifestChunks, TheStoreIsLeftOutAndOldLaunchersListTheSameEntries) {
  test::ChunkedRelease release;
  ASSERT_EQ(release.publish(chunkedBase), 0);
  const std::string chunked = test::readFile(release.folder.path() / "filelist.json");
  const nlohmann::json manifest = nlohmann::json::parse(chunked);
  for (const auto& entry : manifest["files"]) {
    const std::string path = entry["path"];
    EXPECT_FALSE(path.starts_with("chunks/")) << path;
    EXPECT_EQ(entry.contains("chunks"), path != "Zentar.exe") << path;
    if (!entry.contains("chunks")) continue;
    const std::string index = test::readFile(release.indexFile(path));
    EXPECT_EQ(entry["chunks"]["url"], chunkedBase + "/chunks/" + test::digestOf(index) + ".index");
    EXPECT_EQ(entry["chunks"]["sha256"], test::digestOf(index));
    EXPECT_EQ(entry["chunks"]["size"], index.size());
    EXPECT_EQ(release.index(path).fileSize, fs::file_size(release.folder.path() / path));
  }
  const auto withChunks = decodeManifest(chunked);
  ASSERT_TRUE(withChunks.has_value());
  EXPECT_TRUE((*withChunks)[1].Chunks.has_value());

  ASSERT_EQ(release.publish(chunkedBase, false, {"--exclude", "chunks/*"}), 0);
  const auto whole = decodeFileList(test::readFile(release.folder.path() / "filelist.json"));
  const auto old = decodeFileList(chunked);
  ASSERT_TRUE(whole.has_value());
  ASSERT_TRUE(old.has_value());
  const auto fields = [](const FileList& list) {
    std::vector<std::array<std::string, 4>> entries;
    entries.reserve(list.Files.size());
    for (const FileEntry& e : list.Files) entries.push_back({e.Name, e.Path, e.URL, e.SHA256});
    return entries;
  };
  EXPECT_EQ(fields(*old), fields(*whole));
  EXPECT_EQ(old->Files.size(), 4U);

  // What the tool refuses: a store elsewhere with no address for it, a store's options without
  // one, no size.
  const test::TempDir elsewhere;
  const struct {
    std::vector<std::string> arguments;
    int status;
  } refusals[] = {
      {{"--chunks", elsewhere.path().string()}, 1},
      {{"--keep-releases", "2"}, 2},
      {{"--chunks-url", "https://u.example/store"}, 2},
      {{"--chunks", elsewhere.path().string(), "--chunks-url", "https://u.example/s", "--chunks-from", "0"}, 2},
      {{"--chunks", elsewhere.path().string(), "--chunks-url", "https://u.example/s", "--keep-releases", "0"}, 2},
  };
  for (const auto& refusal : refusals) {
    std::vector<std::string> arguments = refusal.arguments;
    arguments.insert(arguments.end(), {release.folder.path().string(), chunkedBase});
    EXPECT_EQ(test::runAndWait(ZENTARIA_MKMANIFEST, arguments).value(), refusal.status)
        << testing::PrintToString(refusal.arguments);
  }
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace zentaria
