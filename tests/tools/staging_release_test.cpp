// The publisher's release flow, end to end: the manifest is made and signed once, for the live
// site, in the staging copy; the site check reads it there as the live site's players will meet
// it; the folder is copied live, files first; the players' launchers then sync from the live site
// alone. A manifest made for the staging site is caught before it goes live.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "manifest_builder.h"
#include "manifest_signer.h"
#include "site_check.h"
#include "support/file_tree.h"
#include "support/nginx_server.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"
#include "support/working_dir.h"
#include "updater/update_files.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

class StagingRelease : public testing::Test {
 protected:
  StagingRelease() {
    for (const auto& [path, content] : {std::pair<std::string, std::string>{"game/Zentar.exe", "the new game"},
                                        {"game/data/world.pak", std::string(100'000, 'w')}}) {
      stagingWork.write("staging/" + path, content);
    }
    fs::create_directories(liveWork.path() / "live/game");
    staging.emplace(stagingWork.path(), "staging");
    live.emplace(liveWork.path(), "live");
    keyFile = keys.write("primary.pem", test::primaryKey.pem);
    trust.keys = {test::publicKeyOf(test::primaryKey)};
  }

  // Makes and signs the manifest of the staging folder for the site at `base`.
  void makeManifest(const std::string& base) {
    const fs::path folder = stagingWork.path() / "staging/game";
    const auto built = buildManifest({folder, base, {"filelist.json", "filelist.json.sig"}, {}, true});
    ASSERT_TRUE(built.has_value()) << built.error().message;
    auto key = SigningKey::fromPemFile(keyFile);
    ASSERT_TRUE(key.has_value()) << key.error().message;
    std::vector<SigningKey> signers;
    signers.push_back(std::move(*key));
    const auto signature = signatureFileFor(built->json, {base}, signers, test::tomorrow());
    ASSERT_TRUE(signature.has_value()) << signature.error().message;
    stagingWork.write("staging/game/filelist.json.sig", *signature);
    stagingWork.write("staging/game/filelist.json", built->json);
  }

  SiteReport checkBeforeItIsLive() {
    return checkSite({live->base() + "/game", 2, {}, trust, staging->base() + "/game"});
  }

  test::TempDir stagingWork;
  test::TempDir liveWork;
  test::TempDir keys;
  std::optional<test::NginxServer> staging;
  std::optional<test::NginxServer> live;
  std::string keyFile;
  ManifestTrust trust;
};

TEST_F(StagingRelease, CheckedOnStagingSignedOfflineThenLive) {
  makeManifest(live->base() + "/game");
  const SiteReport checked = checkBeforeItIsLive();
  EXPECT_TRUE(checked.sound()) << (checked.problems.empty() ? "" : checked.problems[0].message);
  EXPECT_EQ(checked.entries, 2U);
  EXPECT_FALSE(checked.signatureExpires.empty());

  // Live: the files first, the manifest and its signature last.
  fs::copy(stagingWork.path() / "staging/game", liveWork.path() / "live/game", fs::copy_options::recursive);
  test::TempDir game;
  game.write("launcher.ini", "[Server]\nBaseURL = " + live->base() + "/game\n");
  const test::WorkingDirectory cwd(game.path());
  test::RecordingProgress progress;
  test::RecordingStatus status;
  HttpClient client;
  const Status synced = updateFiles(&progress, status, client, {}, trust);
  ASSERT_TRUE(synced.has_value()) << synced.error().message;
  EXPECT_EQ(test::readFile(game.path() / "Zentar.exe"), "the new game");
  EXPECT_EQ(test::readFile(game.path() / "data/world.pak"), std::string(100'000, 'w'));
}

// Made for the staging site by mistake: the check names every entry that would send players
// there, and the signature that would fail every live sync.
TEST_F(StagingRelease, AManifestMadeForStagingIsCaughtBeforeItGoesLive) {
  const std::string stagingBase = staging->base() + "/game";
  makeManifest(stagingBase);
  const SiteReport checked = checkBeforeItIsLive();
  ASSERT_FALSE(checked.sound());
  ASSERT_EQ(checked.problems.size(), 3U);
  EXPECT_EQ(checked.problems[0].message, "filelist imzası doğrulanamadı: the signature is for " + stagingBase +
                                             ", not for this launcher's site " + live->base() + "/game");
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(checked.problems[i].kind, ProblemKind::Url);
    EXPECT_NE(checked.problems[i].message.find("is on the staging site " + stagingBase), std::string::npos)
        << checked.problems[i].message;
  }
}

}  // namespace
}  // namespace zentaria
