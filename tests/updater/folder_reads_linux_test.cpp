// What the sync reads of the game folder, seen by the kernel (inotify): a file that many entries
// name is read once, and nothing of the folder is opened for a signed manifest that turns out not
// to be the signed one.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/hex.h"
#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/recording_sinks.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"
#include "support/working_dir.h"
#include "updater/update_files.h"

namespace zentaria {
namespace {

// The opens and reads of the files in one folder from the watch's start, as the kernel queued them
// when they happened: once a call has returned, whatever it did is in the queue.
class FolderWatch {
 public:
  explicit FolderWatch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << std::strerror(errno);
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS), 0) << std::strerror(errno);
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  struct Counts {
    int opens = 0;
    int reads = 0;
  };

  // What befell `name` since the last call.
  Counts of(const std::string& name) {
    Counts counts;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        EXPECT_EQ(event->mask & IN_Q_OVERFLOW, 0U) << "the kernel dropped events";
        if (event->len > 0 && name == event->name) {
          if ((event->mask & IN_OPEN) != 0) ++counts.opens;
          if ((event->mask & IN_ACCESS) != 0) ++counts.reads;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return counts;
  }

 private:
  int fd_;
};

// A game folder holding one 256 KiB file and an update server whose manifest names it 493 times,
// by three spellings.
class FolderReads : public testing::Test {
 protected:
  FolderReads() : cwd(game.path()) {
    std::string entries;
    for (int i = 0; i < 493; ++i) {
      const char* spelling = i % 3 == 0 ? "world.pak" : i % 3 == 1 ? "./world.pak" : "data/../world.pak";
      entries += std::string(i == 0 ? "" : ",") + R"({"name":"w","path":")" + spelling +
                 R"(","url":"http://127.0.0.1:1/w","sha256":")" + test::digestOf(content) + "\"}";
    }
    manifest = "{\"files\":[" + entries + "]}";
    http.server().Get("/game/filelist.json", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(served, "application/json");
    });
    http.server().Get("/game/filelist.json.sig", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(signature, "text/plain");
    });
    http.start();
    game.write("launcher.ini", "[Server]\nBaseURL = " + http.url("/game") + "\n");
    game.write("world.pak", content);
    signature = test::signatureFile(manifest, http.url("/game"), test::tomorrow(), {&test::primaryKey});
  }

  Status sync(const ManifestTrust& trust) {
    HttpClient client;
    return updateFiles(&progress, status, client, {}, trust);
  }

  const std::string content = std::string(256 * 1024, 'w');
  test::TempDir game;
  test::WorkingDirectory cwd;
  test::HttpServer http;
  std::string manifest;
  std::string served;  // set before the server is asked
  std::string signature;
  test::RecordingProgress progress;
  test::RecordingStatus status;
};

constexpr int readsOfOneHashing = 256 / 32;  // the file through the 32 KiB buffer

TEST_F(FolderReads, AFileManyEntriesNameIsReadOnce) {
  served = manifest;
  FolderWatch watch(game.path());
  ASSERT_TRUE(sync(ManifestTrust{}).has_value());
  EXPECT_EQ(status.texts.back(), "Güncel: w");
  const FolderWatch::Counts counts = watch.of("world.pak");
  EXPECT_GT(counts.reads, 0);
  EXPECT_LE(counts.reads, readsOfOneHashing);
}

TEST_F(FolderReads, NothingIsOpenedForASignedManifestThatIsNotTheSignedOne) {
  const ManifestTrust trust{{test::publicKeyOf(test::primaryKey)}};
  served = manifest;
  served[served.find("world.pak")] = 'W';  // the same length, another digest
  FolderWatch watch(game.path());
  const Status refused = sync(trust);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message,
            "filelist imzası doğrulanamadı: the manifest's SHA-256 is not the one the signature is for");
  EXPECT_EQ(watch.of("world.pak").opens, 0);

  served = manifest;
  ASSERT_TRUE(sync(trust).has_value());
  const FolderWatch::Counts counts = watch.of("world.pak");
  EXPECT_GT(counts.opens, 0);
  EXPECT_LE(counts.reads, readsOfOneHashing);
}

}  // namespace
}  // namespace zentaria
