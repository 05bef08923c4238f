// The whole sync against a real static web server: nginx on loopback with gzip on and one
// redirect rule, serving a generated game tree and its manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "net/http_client.h"
#include "support/file_tree.h"
#include "support/nginx_server.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"
#include "updater/file_digest.h"
#include "updater/update_files.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

class NginxSync : public testing::Test {
 protected:
  NginxSync() {
    const fs::path published = site.path() / "game";
    std::mt19937 random(12345);
    // 50 files in nested folders, some with spaces in their names: text that gzip shrinks and
    // random bytes that it cannot.
    for (int i = 0; i < 50; ++i) {
      const std::string folder = i % 5 == 0 ? "" : "data/set " + std::to_string(i % 4) + "/" + (i % 3 ? "deep/" : "");
      const std::string name = folder + "file" + std::to_string(i) + (i % 2 ? ".txt" : ".bin");
      std::string content;
      const std::size_t size = 1 + random() % (i % 7 == 0 ? 300'000 : 20'000);
      for (std::size_t b = 0; b < size; ++b) {
        content.push_back(i % 2 ? static_cast<char>('a' + b % 13) : static_cast<char>(random()));
      }
      site.write("game/" + name, content);
      expected[name] = test::digestOf(content);
    }

    nginx.emplace(site.path(), "",
                  "  log_format e2e '\"$request\" $status $sent_http_content_encoding';\n"
                  "  access_log {WORK}/access.log e2e;\n"
                  "  gzip on; gzip_types *; gzip_min_length 1;\n",
                  "    location /old/ { rewrite ^/old/(.*)$ /game/$1 redirect; }\n");
    base = nginx->base();
    writeManifest(published);
    game.write("launcher.ini", "[Server]\nBaseURL = " + base + "/game\n");
  }

  // The published tree's manifest, a third of its files listed at the old address, which redirects.
  void writeManifest(const fs::path& published) {
    std::string manifest = "{\"files\":[";
    bool first = true;
    int entries = 0;
    for (const auto& [name, content] : expected) {
      std::string url;
      for (const char c : name) url += c == ' ' ? std::string("%20") : std::string(1, c);
      const std::string prefix = entries++ % 3 == 0 ? "/old/" : "/game/";
      manifest += std::string(first ? "" : ",") + "{\"name\":\"" + name + "\",\"path\":\"" + name + "\",\"url\":\"" +
                  base + prefix + url + "\",\"sha256\":\"" + computeFileHash((published / name).string()).value() +
                  "\"}";
      first = false;
    }
    site.write("game/filelist.json", manifest + "]}");
  }

  // Runs one sync in the game folder; returns how many files it downloaded.
  int sync() {
    const test::WorkingDirectory cwd(game.path());
    test::RecordingStatus status;
    test::RecordingProgress progress;
    HttpClient client;
    const Status result = updateFiles(&progress, status, client);
    EXPECT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(progress.values.back(), 1.0);
    return static_cast<int>(std::count_if(status.texts.begin(), status.texts.end(),
                                          [](const std::string& t) { return t.starts_with("İndiriliyor: "); }));
  }

  // The game folder's files, without launcher.ini.
  std::map<std::string, std::string> gameFiles() {
    auto files = test::fileTree(game.path());
    files.erase("launcher.ini");
    return files;
  }

  test::TempDir site;
  test::TempDir game;
  std::string base;
  std::map<std::string, std::string> expected;  // the published tree, as fileTree gives it
  std::optional<test::NginxServer> nginx;
};

TEST_F(NginxSync, BringsEmptyThenStaleFolderToThePublishedTree) {
  EXPECT_EQ(sync(), 50);
  EXPECT_EQ(gameFiles(), expected);

  // Stale: a changed file, a truncated one, a deleted one; and an unlisted file of the player's.
  const auto it = expected.begin();
  game.write(it->first, "changed");
  game.write(std::next(it, 10)->first, test::readFile(site.path() / "game" / std::next(it, 10)->first).substr(0, 3));
  fs::remove(game.path() / std::next(it, 20)->first);
  game.write("saves/slot1.sav", "player data");
  EXPECT_EQ(sync(), 3);
  auto withSave = expected;
  withSave["saves/slot1.sav"] = test::digestOf("player data");
  EXPECT_EQ(gameFiles(), withSave);

  EXPECT_EQ(sync(), 0);

  // nginx really compressed and redirected what it sent.
  const std::string log = test::readFile(site.path() / "access.log");
  EXPECT_NE(log.find("\"GET /old/"), std::string::npos);
  EXPECT_NE(log.find("\" 302 "), std::string::npos);
  EXPECT_NE(log.find("\" 200 gzip"), std::string::npos);
}

}  // namespace
}  // namespace zentaria
