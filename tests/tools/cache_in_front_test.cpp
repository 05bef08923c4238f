// A site behind a cache that keeps every answer without Cache-Control (nginx as a reverse cache,
// as a CDN's default rules would): a release that replaces a file under the same address is
// served from the cache's old copy, unless the manifest's addresses carry the files' digests;
// the site check warns of a manifest the cache may keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "manifest_builder.h"
#include "site_check.h"
#include "support/nginx_server.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"
#include "updater/update_files.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

class CacheInFront : public testing::Test {
 protected:
  // `manifestHeaders` are what the origin sends with filelist.json.
  void serve(const std::string& manifestHeaders) {
    fs::create_directories(origin.path() / "site/game");
    fs::create_directories(cacheWork.path() / "cache");
    originServer.emplace(origin.path(), "site", "", "    location = /game/filelist.json { " + manifestHeaders + " }\n");
    // Answers without Cache-Control are kept for ten minutes; the query is part of the key.
    cache.emplace(cacheWork.path(), ".", "  proxy_cache_path {WORK}/cache keys_zone=site:1m;\n",
                  "    location / {\n      proxy_pass " + originServer->base() +
                      ";\n      proxy_cache site;\n      proxy_cache_valid 200 10m;\n    }\n");
    game.write("launcher.ini", "[Server]\nBaseURL = " + cache->base() + "/game\n");
  }

  // Publishes `content` as game/data.pak on the origin, with a manifest that names it under the
  // cache's address.
  void release(const std::string& content, bool digestInURL) {
    const fs::path folder = origin.path() / "site/game";
    fs::remove(folder / "filelist.json");
    origin.write("site/game/data.pak", content);
    ManifestOptions options{folder, cache->base() + "/game", {"filelist.json"}, {}, digestInURL};
    const auto built = buildManifest(options);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    origin.write("site/game/filelist.json", built->json);
  }

  Status sync() {
    const test::WorkingDirectory cwd(game.path());
    HttpClient client;
    return updateFiles(&progress, status, client);
  }

  test::TempDir origin;
  test::TempDir cacheWork;
  test::TempDir game;
  std::optional<test::NginxServer> originServer;
  std::optional<test::NginxServer> cache;
  test::RecordingProgress progress;
  test::RecordingStatus status;
};

TEST_F(CacheInFront, AFileReplacedUnderItsAddressIsServedStaleUnlessTheAddressCarriesItsDigest) {
  serve("add_header Cache-Control no-cache;");
  for (const bool digestInURL : {false, true}) {
    SCOPED_TRACE(digestInURL ? "digests in the addresses" : "plain addresses");
    fs::remove_all(cacheWork.path() / "cache");  // nothing kept from the round before
    fs::create_directories(cacheWork.path() / "cache");
    release("release 1", digestInURL);
    ASSERT_TRUE(sync().has_value());
    release("release 2", digestInURL);
    const Status second = sync();
    if (digestInURL) {
      ASSERT_TRUE(second.has_value()) << second.error().message;
      EXPECT_EQ(test::readFile(game.path() / "data.pak"), "release 2");
    } else {
      ASSERT_FALSE(second.has_value());
      EXPECT_EQ(second.error().message,
                "indirme hatası (data.pak): indirilen dosyanın SHA-256 değeri listedekiyle uyuşmuyor: data.pak");
      EXPECT_EQ(test::readFile(game.path() / "data.pak"), "release 1");
    }
  }
}

// The check warns of a manifest a cache may keep, checked through the cache as players reach it,
// and not of one that tells caches to ask again.
TEST_F(CacheInFront, TheSiteCheckWarnsOfAManifestACacheMayKeep) {
  for (const char* headers : {"", "add_header Cache-Control \"max-age=0, must-revalidate\";"}) {
    SCOPED_TRACE(headers);
    originServer.reset();
    cache.reset();
    serve(headers);
    release("release 1", true);
    const SiteReport report = checkSite({cache->base() + "/game", 2, {}, {}, {}});
    EXPECT_TRUE(report.sound());
    if (std::string(headers).empty()) {
      ASSERT_EQ(report.warnings.size(), 1U);
      EXPECT_EQ(report.warnings[0], cache->base() + "/game/filelist.json has no \"Cache-Control: no-cache\" (none at " +
                                        "all): a cache between the site and its players may keep the previous " +
                                        "release's for a while after each release");
    } else {
      EXPECT_TRUE(report.warnings.empty()) << report.warnings[0];
    }
  }
}

}  // namespace
}  // namespace zentaria
