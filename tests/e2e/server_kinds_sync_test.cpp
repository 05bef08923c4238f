// The whole sync of a release-like tree (see writeReleaseTree) into an empty game folder, and again
// once it is current, against web servers as publishers run them with few workers. Each kind holds
// the client to a limit of its own: lighttpd serves 8 connections at once and leaves the others in
// its listen queue; Apache's prefork serves one connection a worker with 4 workers; Python's
// single-threaded server sends one answer at a time; `python3 -m http.server` takes a connection
// for each request with a listen queue of 5; nginx over TLS takes 3 requests at once on a
// connection. A sync must neither wait for a connection such a server will not serve nor hold its
// worker with an answer it is not reading yet. The servers keep an idle connection a minute or
// more, so that a sync waiting for the server to free one shows as a hang, which the bound catches.
//
// One kind alone: --gtest_filter='*/Lighttpd' (Apache, PythonSingleThread, PythonModule,
// NginxHttp2).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/native_path.h"
#include "net/http_client.h"
#include "support/apache_server.h"
#include "support/lighttpd_server.h"
#include "support/nginx_http2_server.h"
#include "support/proxy_rules.h"
#include "support/python_http_server.h"
#include "support/recording_sinks.h"
#include "support/release_tree.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"
#include "updater/update_files.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far beyond what a sync of the tree takes (under a second on loopback): only a hang reaches it.
constexpr std::chrono::seconds kBound{120};

enum class Kind { Lighttpd, Apache, PythonSingleThread, PythonModule, NginxHttp2 };

struct ServerCase {
  const char* name;
  Kind kind;
};

void PrintTo(const ServerCase& serverCase, std::ostream* out) { *out << serverCase.name; }

std::unique_ptr<test::WebServer> startServer(Kind kind, const fs::path& work, HttpClientOptions& options) {
  switch (kind) {
    case Kind::Lighttpd: return std::make_unique<test::LighttpdServer>(work, "", 8, 60s);
    case Kind::Apache: return std::make_unique<test::ApacheServer>(work, "", 4, 60s);
    case Kind::PythonSingleThread:
      return std::make_unique<test::PythonHttpServer>(work, "", test::PythonHttpServer::Kind::SingleThread);
    case Kind::PythonModule:
      return std::make_unique<test::PythonHttpServer>(work, "", test::PythonHttpServer::Kind::Module);
    case Kind::NginxHttp2: {
      auto nginx = std::make_unique<test::NginxHttp2Server>(work, "", 3);
      options.caFile = nginx->caFile();
      return nginx;
    }
  }
  return nullptr;
}

// Whether the files at `a` and `b` hold the same bytes.
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  if (!left || !right) return false;
  std::string leftBlock(1 << 20, '\0');
  std::string rightBlock(1 << 20, '\0');
  while (left && right) {
    left.read(leftBlock.data(), static_cast<std::streamsize>(leftBlock.size()));
    right.read(rightBlock.data(), static_cast<std::streamsize>(rightBlock.size()));
    if (left.gcount() != right.gcount() || std::string_view(leftBlock).substr(0, left.gcount()) !=
                                               std::string_view(rightBlock).substr(0, right.gcount())) {
      return false;
    }
  }
  return left.eof() && right.eof();
}

// How one sync went.
struct Outcome {
  std::optional<Status> result;  // none: it had not ended within the bound, and was cancelled
  std::vector<std::string> texts;
  double seconds = 0;

  int count(std::string_view prefix) const {
    return static_cast<int>(
        std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(prefix); }));
  }
};

class SyncAgainst : public testing::TestWithParam<ServerCase> {
 protected:
  SyncAgainst() {
    tree = test::writeReleaseTree(site.path() / "game");
    HttpClientOptions options;
    server = startServer(GetParam().kind, site.path(), options);
    site.write("game/filelist.json", test::releaseManifest(tree, server->base() + "/game"));
    game.write("launcher.ini", "[Server]\nBaseURL = " + server->base() + "/game\n");
    client.emplace(options, test::proxyRules());
  }

  // One sync in the game folder, on a thread of its own, cancelled when it has not ended within
  // the bound.
  Outcome sync() {
    const test::WorkingDirectory cwd(game.path());
    test::RecordingStatus status;
    test::RecordingProgress progress;
    const auto start = std::chrono::steady_clock::now();
    auto synced = std::async(
        std::launch::async, [&] { return updateFiles(&progress, status, *client, ManifestLimits{}, ManifestTrust{}); });
    const bool ended = synced.wait_for(kBound) == std::future_status::ready;
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ended) client->cancel();
    const Status result = synced.get();
    if (ended) outcome.result = result;
    outcome.texts = status.snapshot();
    return outcome;
  }

  // What a failed sync did, and what the server saw of it.
  std::string story(const Outcome& outcome) const {
    std::ostringstream told;
    if (!outcome.result) {
      told << "the sync had not ended after " << kBound.count() << " s (then cancelled)";
    } else if (!*outcome.result) {
      told << "the sync failed after " << outcome.seconds << " s: " << outcome.result->error().message;
    } else {
      told << "the sync succeeded after " << outcome.seconds << " s";
    }
    told << "; it had checked " << outcome.count("Kontrol ediliyor: ") << " of " << tree.size() << " entries and begun "
         << outcome.count("İndiriliyor: ") << " downloads, the last text \""
         << (outcome.texts.empty() ? "" : outcome.texts.back()) << "\"";
    const std::vector<test::LoggedRequest> logged = server->requests();
    std::set<int> connections;
    for (const test::LoggedRequest& request : logged) {
      if (request.clientPort != 0) connections.insert(request.clientPort);
    }
    told << "; the server had logged " << logged.size() << " requests";
    if (!connections.empty()) told << " on " << connections.size() << " connections";
    if (!logged.empty()) told << ", the last " << logged.back().target << " " << logged.back().status;
    return told.str();
  }

  // The game folder holds the tree, byte for byte, and launcher.ini, and nothing else.
  void expectTheTree() const {
    std::set<std::string> expected{"launcher.ini"};
    for (const test::ReleaseFile& file : tree) expected.insert(file.path);
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(game.path())) {
      if (!entry.is_directory()) found.insert(genericUtf8Path(fs::relative(entry.path(), game.path())));
    }
    EXPECT_EQ(found, expected);
    for (const test::ReleaseFile& file : tree) {
      EXPECT_TRUE(sameBytes(site.path() / "game" / file.path, game.path() / file.path)) << file.path;
    }
  }

  test::TempDir site;  // the server's folder: the tree and its manifest in game/, its own files beside
  test::TempDir game;
  std::vector<test::ReleaseFile> tree;
  std::unique_ptr<test::WebServer> server;
  std::optional<HttpClient> client;
};

TEST_P(SyncAgainst, FillsAnEmptyFolderThenFindsItCurrent) {
  const Outcome first = sync();
  ASSERT_TRUE(first.result && *first.result) << story(first);
  EXPECT_EQ(first.count("İndiriliyor: "), static_cast<int>(tree.size())) << story(first);
  expectTheTree();

  const Outcome second = sync();
  ASSERT_TRUE(second.result && *second.result) << story(second);
  EXPECT_EQ(second.count("Güncel: "), static_cast<int>(tree.size())) << story(second);
  EXPECT_EQ(second.count("İndiriliyor: "), 0) << story(second);
  expectTheTree();

  // The server sent every file of the tree for the first sync (whole, or in parts), and none for
  // the second, which asked for the manifest alone.
  server->stop();
  const std::vector<test::LoggedRequest> logged = server->requests();
  const auto manifestRequest = [](const test::LoggedRequest& r) { return r.target == "/game/filelist.json"; };
  ASSERT_EQ(std::count_if(logged.begin(), logged.end(), manifestRequest), 2);
  const auto secondManifest = std::find_if(logged.rbegin(), logged.rend(), manifestRequest).base() - 1;
  std::set<std::string> sent;
  for (auto request = logged.begin(); request != secondManifest; ++request) {
    if (request->status == 200 || request->status == 206) sent.insert(request->target);
  }
  for (const test::ReleaseFile& file : tree) EXPECT_TRUE(sent.contains("/game/" + file.path)) << file.path;
  for (auto request = secondManifest + 1; request != logged.end(); ++request) {
    ADD_FAILURE() << "the second sync asked for " << request->target;
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncAgainst,
                         testing::Values(ServerCase{"Lighttpd", Kind::Lighttpd}, ServerCase{"Apache", Kind::Apache},
                                         ServerCase{"PythonSingleThread", Kind::PythonSingleThread},
                                         ServerCase{"PythonModule", Kind::PythonModule},
                                         ServerCase{"NginxHttp2", Kind::NginxHttp2}),
                         [](const testing::TestParamInfo<ServerCase>& serverCase) {
                           return std::string(serverCase.param.name);
                         });

}  // namespace
}  // namespace zentaria
