#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "support/http_server.h"
#include "support/results.h"
#include "updater/sync_fixture.h"

// A sync whose transfers go ahead of it: what servers that answer those transfers badly, slowly or
// never can and cannot do to it.
namespace zentaria {
namespace {

namespace fs = std::filesystem;
using test::SyncTest;

// The files requested so far, shared with the server's handlers, which may still answer a request
// made ahead once the sync is over.
struct Requested {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> names;
  bool overtaken = false;

  bool wasOvertaken() {
    const std::lock_guard lock(mutex);
    return overtaken;
  }
};

// The files a sync will download are asked for ahead of it, many at once; servers that answer
// those requests badly (one that serves a single connection and refuses the others with 503, one
// whose answers on every other connection break off, one that takes every other connection and
// never answers on it) still see every file fetched again in its turn, on the sync's own
// connection (the manifest's), and the sync's texts, progress and files are those of one that
// fetches one file at a time. The silent connections hold the sync no longer than its own
// requests take.
TEST_F(SyncTest, RequestsAheadThatFailAreFetchedAgainInTurn) {
  http.server().set_keep_alive_max_count(1000);  // the one connection lasts the whole sync
  for (const std::string kind : {"one connection", "broken answers", "silent connections"}) {
    SCOPED_TRACE(kind);
    // Shared with the server's handlers, which may still answer a request made ahead once the
    // sync is over.
    struct Seen {
      std::mutex mutex;
      std::condition_variable changed;
      std::set<std::string> refused;
      bool released = false;  // the silent connections may go
    };
    const auto seen = std::make_shared<Seen>();
    setAnswerFirst([this, kind, seen](const httplib::Request& request, httplib::Response& r) {
      if (test::HttpServer::clientPort(request) == manifestConnectionNow()) return false;
      std::unique_lock lock(seen->mutex);
      seen->refused.insert(request.matches[1]);
      if (kind == "silent connections") {
        seen->changed.wait_for(lock, std::chrono::seconds(60), [&] { return seen->released; });
        r.status = 503;
      } else if (kind == "one connection") {
        r.status = 503;
      } else {
        r.set_content_provider(4096, "application/octet-stream", [](std::size_t, std::size_t, httplib::DataSink& sink) {
          sink.write("half", 4);
          return false;
        });
      }
      return true;
    });
    std::vector<std::string> entries;
    std::vector<std::string> texts;
    std::vector<double> values;
    constexpr int count = 20;
    for (int i = 0; i < count; ++i) {
      const std::string name = kind.substr(0, 3) + std::to_string(100 + i);
      entries.push_back(publish(name, name + ".dat", "content of " + name));
      texts.insert(texts.end(), {"Kontrol ediliyor: " + name, "İndiriliyor: " + name});
      values.insert(values.end(), {static_cast<double>(i) / count, static_cast<double>(i) / count});
    }
    values.push_back(1.0);
    setManifest(entries);
    auto synced = std::async(std::launch::async, [this] { return sync(); });
    const bool inTime = synced.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    {
      const std::lock_guard lock(seen->mutex);
      seen->released = true;
    }
    seen->changed.notify_all();
    if (!inTime) client.cancel();
    const Status result = synced.get();
    setAnswerFirst(nullptr);
    ASSERT_TRUE(inTime) << "held by the connections the server leaves silent";
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(status.texts, texts);
    std::vector<double> shown = progress.values;
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_EQ(shown, values);
    for (int i = 0; i < count; ++i) {
      const std::string name = kind.substr(0, 3) + std::to_string(100 + i);
      EXPECT_EQ(test::readFile(game.path() / (name + ".dat")), "content of " + name);
      EXPECT_EQ(downloadsOf(name), 1) << name;  // on the sync's own connection
    }
    const std::lock_guard lock(seen->mutex);
    EXPECT_FALSE(seen->refused.empty());  // requests ahead were made, and failed
    for (const auto& file : fs::directory_iterator(game.path())) {
      EXPECT_FALSE(isStagedFileName(file.path().filename().string())) << file.path();
    }
  }
}

// A slow answer for an early file and fast ones for later files: the later requests overtake
// the early one, and the sync still shows, writes and counts the files in the manifest's order.
TEST_F(SyncTest, ASlowAnswerForAnEarlyFileKeepsTheSyncsOrder) {
  const auto seen = std::make_shared<Requested>();
  setAnswerFirst([seen](const httplib::Request& request, httplib::Response&) {
    std::unique_lock lock(seen->mutex);
    seen->names.insert(request.matches[1]);
    seen->changed.notify_all();
    if (request.matches[1] == "early") {
      seen->overtaken =
          seen->changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen->names.contains("late4"); });
    }
    return false;
  });
  std::vector<std::string> entries{publish("early", "early.dat", "E")};
  std::vector<std::string> texts{"Kontrol ediliyor: early", "İndiriliyor: early"};
  for (int i = 0; i < 5; ++i) {
    const std::string name = "late" + std::to_string(i);
    entries.push_back(publish(name, name + ".dat", name));
    texts.insert(texts.end(), {"Kontrol ediliyor: " + name, "İndiriliyor: " + name});
  }
  setManifest(entries);
  const Status result = sync();
  setAnswerFirst(nullptr);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_TRUE(seen->wasOvertaken());
  EXPECT_EQ(status.texts, texts);
  EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
  EXPECT_EQ(test::readFile(game.path() / "early.dat"), "E");
  EXPECT_EQ(test::readFile(game.path() / "late4.dat"), "late4");
  EXPECT_EQ(downloadsOf("early") + downloadsOf("late4"), 2);
}

// The first failure stops the sync with that file's own words, and nothing fetched ahead for a
// later file is written, though its answer came first.
TEST_F(SyncTest, AFailureStopsTheSyncBeforeAnythingFetchedAheadIsWritten) {
  const auto seen = std::make_shared<Requested>();
  setAnswerFirst([seen](const httplib::Request& request, httplib::Response& r) {
    std::unique_lock lock(seen->mutex);
    seen->names.insert(request.matches[1]);
    seen->changed.notify_all();
    if (request.matches[1] != "missing") return false;
    seen->changed.wait_for(lock, std::chrono::seconds(30),
                           [&] { return seen->names.contains("b") && seen->names.contains("c"); });
    r.status = 404;
    return true;
  });
  setManifest({publish("a", "a.dat", "A"), entry("m", "m.dat", http.url("/files/missing"), test::digestOf("M")),
               publish("b", "b.dat", "B"), publish("c", "c.dat", "C")});
  const Status result = sync();
  setAnswerFirst(nullptr);
  EXPECT_EQ(test::errorOf(result), "indirme hatası (m): sunucu hatası: 404 Not Found");
  EXPECT_EQ(test::readFile(game.path() / "a.dat"), "A");
  EXPECT_EQ(downloadsOf("b") + downloadsOf("c"), 2);  // fetched ahead
  EXPECT_FALSE(fs::exists(game.path() / "b.dat"));
  EXPECT_FALSE(fs::exists(game.path() / "c.dat"));
  EXPECT_EQ(status.texts.back(), "İndiriliyor: m");
  EXPECT_EQ(progress.values.back(), 0.25);
  for (const auto& file : fs::directory_iterator(game.path())) {
    EXPECT_FALSE(isStagedFileName(file.path().filename().string())) << file.path();
  }
}

// Closing the window cancels the sync: every transfer in flight ends, the ones ahead too, and the
// sync fails with the cancel of the file it was at.
TEST_F(SyncTest, ACancelEndsEveryTransferInFlight) {
  test::EndlessAnswers endless;
  setAnswerFirst([&](const httplib::Request&, httplib::Response& r) {
    endless.answer(r);
    return true;
  });
  constexpr int count = 4;
  std::vector<std::string> entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) entries.push_back(publish("e" + std::to_string(i), "e" + std::to_string(i), "E"));
  setManifest(entries);
  auto synced = std::async(std::launch::async, [this] { return sync(); });
  ASSERT_TRUE(endless.waitUntilBegun(count, std::chrono::seconds(30)));
  client.cancel();
  ASSERT_EQ(synced.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Before its answer (the transfer ahead ended, the one in turn refused) or within its body (when
  // the sync had fetched it in turn itself, having come to it before the digest workers).
  const std::string error = test::errorOf(synced.get());
  EXPECT_TRUE(error == "indirme hatası (e0): indirme hatası: transfer cancelled" ||
              error == "indirme hatası (e0): yazma hatası: transfer cancelled")
      << error;
  EXPECT_TRUE(endless.waitUntilEnded(count, std::chrono::seconds(30))) << endless.ended();
}

}  // namespace
}  // namespace zentaria
