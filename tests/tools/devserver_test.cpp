#include <gtest/gtest.h>
#include <asio.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "chunked_release.h"
#include "probe/server_probe.h"
#include "settings/launcher_settings.h"
#include "site_check.h"
#include "support/eventually.h"
#include "support/file_tree.h"
#include "support/recording_sinks.h"
#include "support/run_and_wait.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"
#include "updater/update_files.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// The devserver program, started on picked ports for a published folder; its launcher.ini lines
// are read from the file it writes once both ports are bound.
class DevServer {
 public:
  DevServer(const test::TempDir& work, const fs::path& published, std::vector<std::string> options = {})
      : ini_(work.path() / "devserver.ini"), log_(work.path() / "devserver.log") {
    std::vector<std::string> argv{ZENTARIA_DEVSERVER, "--ini", ini_.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(published.string());
    process_.emplace(argv, log_.string(), [this] { return fs::exists(ini_); });
  }

  std::string ini() const { return test::readFile(ini_); }
  std::string log() const { return test::readFile(log_); }
  int stop() { return process_->stop(); }

  // The log once it holds `text` (or after 10 s).
  std::string logOnceItHas(const std::string& text) const {
    std::string current;
    test::eventually([&] { return (current = log()).find(text) != std::string::npos; }, std::chrono::seconds(10));
    return current;
  }

 private:
  fs::path ini_;
  fs::path log_;
  std::optional<test::ServerProcess> process_;
};

// One HTTP/1.1 exchange on an open connection: the status line, the headers and the body.
struct Exchange {
  std::string statusLine;
  std::string headers;
  std::string body;
};

Exchange exchange(asio::ip::tcp::socket& socket, const std::string& target, const std::string& extraHeaders = "") {
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
  asio::write(socket, asio::buffer(request));
  asio::streambuf buffer;
  asio::read_until(socket, buffer, "\r\n\r\n");
  std::string head(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
  const std::size_t headEnd = head.find("\r\n\r\n") + 4;
  std::string body = head.substr(headEnd);
  head.resize(headEnd);
  const std::size_t lengthAt = head.find("Content-Length: ");
  const std::size_t length = lengthAt == std::string::npos ? 0 : std::stoul(head.substr(lengthAt + 16));
  if (body.size() < length) {
    std::string rest(length - body.size(), '\0');
    asio::read(socket, asio::buffer(rest));
    body += rest;
  }
  return {head.substr(0, head.find("\r\n")), head, body};
}

class DevServerTest : public testing::Test {
 protected:
  DevServerTest() {
    published.write("Zentar.exe", "game build 2");
    published.write("data/maps/world map.pak", std::string(700'000, 'w'));
    published.write("data/çğıİöşü/dosya.dat", "türkçe");
    published.write("filelist.json", "{\"files\": []}");  // a stale manifest, never served
    published.write("data/empty.dat", "");
  }
  test::TempDir work;
  test::TempDir published;
};

TEST_F(DevServerTest, ServesATreeTheLauncherSyncsAndLogsTheProbe) {
  DevServer server(work, published.path());
  test::TempDir game;
  game.write("launcher.ini", server.ini());
  game.write("Zentar.exe", "game build 1");
  {
    const test::WorkingDirectory cwd(game.path());
    test::RecordingStatus status;
    const Status synced = updateFiles(nullptr, status);
    ASSERT_TRUE(synced.has_value()) << synced.error().message << "\n" << server.log();

    const auto login = readServerConfig("launcher.ini");
    ASSERT_TRUE(login.has_value());
    EXPECT_TRUE(checkServerStatus(login->ip, login->port));
  }
  auto expected = test::fileTree(published.path());
  expected.erase("filelist.json");
  expected.erase("data/empty.dat");
  auto synced = test::fileTree(game.path());
  synced.erase("launcher.ini");
  EXPECT_EQ(synced, expected);

  const std::string log = server.logOnceItHas("login: probe");
  const std::size_t probe = log.find("login: probe from 127.0.0.1:");
  ASSERT_NE(probe, std::string::npos) << log;
  EXPECT_EQ(log.substr(log.find(": ", probe + 28), 23), ": AA 55 01 11 12 55 AA\n") << log;
  EXPECT_EQ(log.find("login: probe", probe + 1), std::string::npos) << log;

  EXPECT_EQ(server.stop(), 0);
  EXPECT_NE(server.log().find("stopping on SIGTERM"), std::string::npos);
}

TEST_F(DevServerTest, KeepsConnectionsAliveGzipsTheManifestAndStaysInsideTheFolder) {
  published.write("outside.txt", "secret");  // beside the served folder
  DevServer server(work, published.path() / "data");
  const std::string ini = server.ini();
  const std::size_t portAt = ini.rfind(':') + 1;
  const auto port = static_cast<std::uint16_t>(std::stoi(ini.substr(portAt)));

  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const Exchange manifest = exchange(socket, "/filelist.json", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(manifest.statusLine, "HTTP/1.1 200 OK");
  EXPECT_NE(manifest.headers.find("Content-Encoding: gzip"), std::string::npos) << manifest.headers;

  // Each exchange on the same connection: the server kept it open.
  for (const auto& [target, status] :
       std::map<std::string, std::string>{{"/maps/world%20map.pak", "HTTP/1.1 200 OK"},
                                          {"/%C3%A7%C4%9F%C4%B1%C4%B0%C3%B6%C5%9F%C3%BC/dosya.dat", "HTTP/1.1 200 OK"},
                                          {"/../outside.txt", "HTTP/1.1 404 Not Found"},
                                          {"/maps/%2E%2E/%2E%2E/outside.txt", "HTTP/1.1 404 Not Found"},
                                          {"/./maps/world%20map.pak", "HTTP/1.1 404 Not Found"},
                                          {"/maps", "HTTP/1.1 404 Not Found"},
                                          {"/missing.pak", "HTTP/1.1 404 Not Found"}}) {
    const Exchange reply = exchange(socket, target);
    EXPECT_EQ(reply.statusLine, status) << target;
    EXPECT_EQ(reply.body.find("secret"), std::string::npos) << target;
    if (target.starts_with("/maps/world")) {
      EXPECT_EQ(reply.body, std::string(700'000, 'w'));
    }
  }
}

// A stop that comes as soon as the server says it is ready (its launcher.ini lines written), as a
// publisher's Ctrl+C right after the start would, ends it: the HTTP listener runs by then. (Before,
// about one start in fifteen hung; a dozen starts here, each a few hundred milliseconds under the
// sanitizers, and the suite's repeat runs catch what is left.)
TEST_F(DevServerTest, AStopRightAfterTheStartEndsIt) {
  for (int run = 0; run < 12; ++run) {
    DevServer server(work, published.path());
    ASSERT_EQ(server.stop(), 0) << "run " << run;
    fs::remove(work.path() / "devserver.ini");
  }
}

TEST_F(DevServerTest, LoginStandInCanStayDown) {
  DevServer server(work, published.path(), {"--login-down"});
  test::TempDir game;
  game.write("launcher.ini", server.ini());
  const test::WorkingDirectory cwd(game.path());
  const auto login = readServerConfig("launcher.ini");
  ASSERT_TRUE(login.has_value());
  EXPECT_FALSE(checkServerStatus(login->ip, login->port));
  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(server.log().find("login: probe"), std::string::npos);
}

// A chunked release from a store of the server's own, synced by a player whose copy of the file
// is the previous version, changed in one place: the sync rebuilds it from the chunks that copy
// holds and the few it lacks, and never asks for the file itself.
TEST(DevServerChunks, ASyncAfterAChangeFetchesOnlyTheNewChunks) {
  test::TempDir work;
  test::TempDir published;
  test::TempDir game;
  std::string big = test::randomBytes(3'000'000, 1);
  game.write("data/big.pak", big);
  game.write("Zentar.exe", "game build 1");
  const std::string changed = test::randomBytes(1000, 2);
  big.replace(1'500'000, changed.size(), changed);
  published.write("data/big.pak", big);
  published.write("Zentar.exe", "game build 2");

  DevServer server(work, published.path(), {"--chunks-from", "1000000"});
  const std::string started = server.logOnceItHas(" at http");
  const std::string storeMark = "as chunks from the store ";
  const std::size_t storeAt = started.find(storeMark);
  ASSERT_NE(storeAt, std::string::npos) << started;
  const std::size_t storeStart = storeAt + storeMark.size();
  const fs::path store = started.substr(storeStart, started.find(" at ", storeStart) - storeStart);
  EXPECT_TRUE(store.lexically_relative(published.path()).string().starts_with(".."))
      << "the store lies outside the folder";

  game.write("launcher.ini", server.ini());
  {
    const test::WorkingDirectory cwd(game.path());
    test::RecordingStatus status;
    const Status synced = updateFiles(nullptr, status);
    ASSERT_TRUE(synced.has_value()) << synced.error().message << "\n" << server.log();
  }
  auto files = test::fileTree(game.path());
  files.erase("launcher.ini");
  EXPECT_EQ(files, test::fileTree(published.path()));

  std::map<std::string, std::uintmax_t> stored;
  for (const auto& file : fs::recursive_directory_iterator(store)) {
    if (file.is_regular_file()) {
      stored["/chunks/" + file.path().lexically_relative(store).generic_string()] = file.file_size();
    }
  }
  EXPECT_EQ(server.stop(), 0);  // its log is whole once it has ended
  EXPECT_FALSE(fs::exists(store)) << "the server's own store outlived it";
  const std::string log = server.log();
  EXPECT_EQ(log.find("GET /data/big.pak"), std::string::npos) << log;
  std::uint64_t fetched = 0;
  int indexes = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t get = line.find("GET /chunks/");
    if (get == std::string::npos) continue;
    const std::string path = line.substr(get + 4, line.rfind(' ') - get - 4);
    ASSERT_TRUE(stored.contains(path)) << line;
    fetched += stored[path];
    indexes += path.ends_with(".index") ? 1 : 0;
  }
  EXPECT_GE(indexes, 1) << log;
  EXPECT_GT(fetched, changed.size());
  EXPECT_LT(fetched, big.size() / 4) << log;
}

// A store the publisher gives: its files served to be kept for ever, the manifest to be asked for
// again, and nothing of it pruned or recorded as a release; what is neither is 404. A folder whose
// own chunks/ the store would hide is refused.
TEST(DevServerChunks, ServesAPublishersStoreAsCachesShouldKeepIt) {
  test::TempDir work;
  test::TempDir published;
  published.write("data/big.pak", test::randomBytes(600'000, 3));
  published.write("Zentar.exe", "game build 2");
  const fs::path store = work.path() / "store";
  DevServer server(work, published.path(), {"--chunks-from", "100000", "--chunks", store.string()});
  const std::string ini = server.ini();
  const auto port = static_cast<std::uint16_t>(std::stoi(ini.substr(ini.rfind(':') + 1)));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const Exchange manifest = exchange(socket, "/filelist.json");
  EXPECT_NE(manifest.headers.find("Cache-Control: no-cache\r\n"), std::string::npos) << manifest.headers;
  const auto files = nlohmann::json::parse(manifest.body)["files"];
  ASSERT_EQ(files.size(), 2U) << manifest.body;
  const std::string indexURL = files[1]["chunks"]["url"];
  ASSERT_TRUE(indexURL.starts_with(base + "/chunks/")) << indexURL;
  const std::string index = indexURL.substr(base.size());
  const std::string immutable = "Cache-Control: public, max-age=31536000, immutable\r\n";
  const struct {
    std::string target;
    std::string status;
    bool kept;  // sent with the store's Cache-Control
  } cases[] = {
      {index, "HTTP/1.1 200 OK", true},
      {"/chunks/missing.index", "HTTP/1.1 404 Not Found", false},
      {"/chunks/../Zentar.exe", "HTTP/1.1 404 Not Found", false},
      {"/chunks/", "HTTP/1.1 404 Not Found", false},
      {"/Zentar.exe", "HTTP/1.1 200 OK", false},
  };
  for (const auto& c : cases) {
    const Exchange reply = exchange(socket, c.target);
    EXPECT_EQ(reply.statusLine, c.status) << c.target;
    EXPECT_EQ(reply.headers.find(immutable) != std::string::npos, c.kept) << c.target << "\n" << reply.headers;
  }
  EXPECT_EQ(test::digestOf(exchange(socket, index).body), files[1]["chunks"]["sha256"].get<std::string>());
  socket.close();  // else the server's stop waits for the kept connection

  // As a player's launcher meets it: sound, and nothing said of caches.
  const SiteReport report = checkSite({base, 2, {}, {}, {}});
  EXPECT_TRUE(report.sound()) << report.problems[0].message;
  EXPECT_EQ(report.chunkedEntries, 1U);
  EXPECT_TRUE(report.warnings.empty()) << report.warnings[0];

  EXPECT_EQ(server.stop(), 0);
  EXPECT_TRUE(fs::exists(store / index.substr(8))) << "the publisher's store is kept";
  EXPECT_FALSE(fs::exists(store / "releases")) << "the devserver's manifests are no releases";

  published.write("chunks/notes.txt", "the game's own folder");
  const std::string tool = ZENTARIA_DEVSERVER;
  EXPECT_EQ(test::runAndWait(tool, {"--chunks-from", "100000", published.path().string()}).value(), 1);
  EXPECT_EQ(test::runAndWait(tool, {"--chunks-from", "0", published.path().string()}).value(), 2);
}

}  // namespace
}  // namespace zentaria
