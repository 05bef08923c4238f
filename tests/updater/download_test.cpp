#include "updater/download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_replacement.h"
#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/platform.h"
#include "support/read_only.h"
#include "support/temp_dir.h"
#include "updater/file_digest.h"
#include "updater/sync_messages.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// Whether `folder` holds a file a download in progress writes.
bool holdsStagedFile(const fs::path& folder) {
  // Looks at the direct entries only, by name, so pass the folder that holds the target itself; a
  // staged file in a subfolder goes unseen.
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (isStagedFileName(entry.path().filename().string())) return true;
  }
  return false;
}

// The update server's answers that downloads meet.
class DownloadTest : public testing::Test {
 protected:
  DownloadTest() {
    auto& s = http.server();
    // The handler reads the member when a request arrives, not when the route is registered, so it
    // serves whatever content holds at that moment.
    s.Get("/file", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(content, "application/octet-stream");
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/file", 302); });
    s.Get("/gzip", [this](const httplib::Request&, httplib::Response& r) {
      r.set_header("Content-Encoding", "gzip");
      r.set_content(test::gzipped(content), "application/octet-stream");
    });
    s.Get("/no-content", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
    s.Get("/partial", [](const httplib::Request&, httplib::Response& r) {
      // Unlike the 204 answer this one carries a body, so refusing it has to rest on the status
      // and not on a lack of bytes.
      r.status = 206;
      r.set_content("part", "application/octet-stream");
    });
    s.Get("/empty",
          [](const httplib::Request&, httplib::Response& r) { r.set_content("", "application/octet-stream"); });
    // Announces 100000 bytes and sends 40000 before closing the connection.
    s.Get("/short", [](const httplib::Request&, httplib::Response& r) {
      // The provider is called with the number of bytes already sent: offsets 0, 10000, 20000 and
      // 30000 each add a chunk, and the call at 40000 returns false, which makes the server give
      // up with 60000 announced bytes unsent.
      r.set_content_provider(100'000, "application/octet-stream",
                             [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset >= 40'000) return false;
                               const std::string chunk(10'000, 's');
                               return sink.write(chunk.data(), chunk.size());
                             });
    });
    // Chunked, broken off after 3 chunks.
    s.Get("/cut", [](const httplib::Request&, httplib::Response& r) {
      // The counter lives in the lambda, and each request makes a new lambda, so every request
      // gets its own three chunks, 15000 bytes in all. The fourth call returns false without
      // sink.done(), so the closing zero-length chunk is never sent.
      r.set_chunked_content_provider("application/octet-stream", [n = 0](std::size_t, httplib::DataSink& sink) mutable {
        if (++n > 3) return false;
        const std::string chunk(5'000, 'c');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    http.start();
  }

  // 200,003 bytes, with a tail that differs from the rest so that a lost end changes the bytes
  // too. Declared before the server, it is destroyed after it, which the handlers need because
  // they read it through this.
  std::string content = std::string(200'000, 'd') + "end";
  test::HttpServer http;
  test::TempDir dir;
  HttpClient client;
};

// Whichever way the bytes arrive, the file and its digest must be those of the final, decoded
// content: the redirect is followed and the gzip encoding undone before anything is compared.
TEST_F(DownloadTest, WritesFileAndReturnsItsDigest) {
  for (const char* path : {"/file", "/moved", "/gzip"}) {
    // Each route starts with a slash, so the first target is new/dirs/file.dat. Nothing here
    // creates new/dirs; the download has to.
    const std::string target = dir.file(std::string("new/dirs") + path + ".dat");
    const auto digest = downloadFile(client, http.url(path), target);
    ASSERT_TRUE(digest.has_value()) << path << ": " << digest.error().message;
    EXPECT_EQ(test::readFile(target), content) << path;
    EXPECT_EQ(digest->digest, computeFileHash(target).value_or("")) << path;
    // The identity returned with the digest must be that of the file now at the target, not of one
    // that was there before or under a temporary name.
    EXPECT_EQ(digest->file, digestFile(target).file) << path;
  }
}

// The new bytes take the name in one step: a hard link to the old file still holds the old
// bytes, as nothing was written into that file.
TEST_F(DownloadTest, ReplacesTheFileKeepingItsPermissionBits) {
  // The old file is longer than the new content (500,000 against 200,003 bytes), so old bytes left
  // behind the new ones would show in the comparison.
  const std::string target = dir.write("Zentar.exe", std::string(500'000, 'o'));
  std::error_code error;
  fs::create_hard_link(target, dir.file("old-copy.exe"), error);
  if (test::keepsPermissionBits)
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_TRUE(downloadFile(http.url("/file"), target).has_value());
  EXPECT_EQ(test::readFile(target), content);
  // Hard links are not available everywhere; without one, only this part of the test is dropped.
  if (!error) {
    EXPECT_EQ(test::readFile(dir.file("old-copy.exe")), std::string(500'000, 'o'));
  }
  if (test::keepsPermissionBits) {
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  EXPECT_FALSE(holdsStagedFile(dir.path()));
}

// A link at the listed name is replaced by the download: the file it led to is never written.
TEST_F(DownloadTest, ALinkAtTheNameIsReplacedNotWrittenThrough) {
  // A separate temporary folder, so the link leads out of the folder being downloaded into.
  const test::TempDir outside;
  const std::string victim = outside.write("mine.txt", "the player's own file");
  std::error_code error;
  fs::create_symlink(victim, dir.path() / "Zentar.exe", error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  const auto downloaded = downloadFile(client, http.url("/file"), dir.file("Zentar.exe"));
  ASSERT_TRUE(downloaded.has_value()) << downloaded.error().message;
  EXPECT_EQ(test::readFile(victim), "the player's own file");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "Zentar.exe"));
  EXPECT_EQ(test::readFile(dir.path() / "Zentar.exe"), content);
  // Though the link itself is what gets replaced, the identity reported as replaced is that of the
  // file it led to.
  EXPECT_EQ(downloaded->replaced, digestFile(victim).file);
}

TEST_F(DownloadTest, RefusesAnswersOtherThan200BeforeTouchingTheFile) {
  const std::string target = dir.write("old.dat", "old");
  // No route exists for /missing, so the server itself answers 404.
  const struct {
    std::string url;
    std::string error;
  } cases[] = {
      {http.url("/no-content"), "sunucu hatası: 204 No Content"},
      {http.url("/partial"), "sunucu hatası: 206 Partial Content"},
      {http.url("/missing"), "sunucu hatası: 404 Not Found"},
  };
  for (const auto& c : cases) {
    const Status result = downloadFile(c.url, target);
    ASSERT_FALSE(result.has_value()) << c.url;
    EXPECT_EQ(result.error().message, c.error);
    EXPECT_EQ(test::readFile(target), "old") << c.url;
  }
  // Folders for the target may be made only once the status is accepted; a refused answer leaves
  // no empty sub behind.
  EXPECT_FALSE(downloadFile(http.url("/no-content"), dir.file("sub/never.dat")).has_value());
  EXPECT_FALSE(fs::exists(dir.path() / "sub"));
}

// The first two addresses are refused for their form, the third because nothing is expected to
// listen on port 1. Only the start of each message is compared, since the text after a failed
// connection can vary.
TEST_F(DownloadTest, NoResponseIsADownloadError) {
  const std::string target = dir.write("old.dat", "old");
  const struct {
    std::string url;
    std::string start;
  } cases[] = {
      {"data/relative.dat", "indirme hatası: unsupported URL \"data/relative.dat\""},
      {"ftp://127.0.0.1/x", "indirme hatası: unsupported protocol scheme \"ftp\""},
      {"http://127.0.0.1:1/x", "indirme hatası: Failed to connect to 127.0.0.1 port 1"},
  };
  for (const auto& c : cases) {
    const Status result = downloadFile(c.url, target);
    ASSERT_FALSE(result.has_value()) << c.url;
    EXPECT_TRUE(result.error().message.starts_with(c.start)) << result.error().message;
  }
  EXPECT_EQ(test::readFile(target), "old");
}

// Whatever ends a download short of its listed bytes, the file at the name stays exactly as it
// was and nothing of the download is left beside it.
TEST_F(DownloadTest, AFailedDownloadLeavesTheOldFileAndNoStagedFile) {
  // The first three cases fail on the body alone, with no digest asked for. The last receives a
  // complete 200 answer and fails only on the digest, so that check has to come before the new
  // file takes the name.
  const struct {
    const char* path;
    std::string expected;  // the digest asked for; empty: none
    std::string error;     // the message, or its start
  } cases[] = {
      {"/empty", "", "dosya indirilemedi (0 byte yazıldı)"},
      {"/short", "", "yazma hatası: "},  // the body ended before its announced length
      {"/cut", "", "yazma hatası: "},    // a chunked body without its last chunk
      {"/file", test::digestOf("something else"), "indirilen dosyanın SHA-256 değeri listedekiyle uyuşmuyor: "},
  };
  for (const auto& c : cases) {
    // Written anew for each case, so damage done by one case cannot carry over into the next.
    const std::string target = dir.write("game.exe", "the good copy");
    const auto result = downloadFile(client, http.url(c.path), target, c.expected);
    ASSERT_FALSE(result.has_value()) << c.path;
    EXPECT_TRUE(result.error().message.starts_with(c.error)) << result.error().message;
    EXPECT_EQ(test::readFile(target), "the good copy") << c.path;
    EXPECT_FALSE(holdsStagedFile(dir.path())) << c.path;
  }
}

// The digest asked for is compared without regard to letter case.
TEST_F(DownloadTest, TheExpectedDigestIsComparedIgnoringCase) {
  std::string upper = test::digestOf(content);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string target = dir.file("checked.dat");
  const auto downloaded = downloadFile(client, http.url("/file"), target, upper);
  ASSERT_TRUE(downloaded.has_value()) << downloaded.error().message;
  EXPECT_EQ(test::readFile(target), content);
}

// On POSIX systems, renaming over a read-only file needs write permission on the folder only, so
// putting the new file in place would succeed there. The refusal therefore has to come from
// looking at the target itself, and the message must name the target, not a staged file.
TEST_F(DownloadTest, UnwritableTargetLeavesOldFile) {
  const std::string target = dir.write("locked.dat", "old");
  const test::ReadOnlyFile readOnly(target);
  if (!readOnly.ok()) GTEST_SKIP() << "this file system cannot make a file read-only";
  const Status result = downloadFile(http.url("/file"), target);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().message.starts_with("dosya oluşturulamadı: open " + target + ": "))
      << result.error().message;
  EXPECT_EQ(test::readFile(target), "old");
}

TEST_F(DownloadTest, DirectoryInTheWayFails) {
  // A regular file named data stands where the parent folder is needed, so the failure comes from
  // creating folders, before any file is opened.
  dir.write("data", "a file where a directory should be");
  const Status blockedDirectory = downloadFile(http.url("/file"), dir.file("data/x.dat"));
  ASSERT_FALSE(blockedDirectory.has_value());
  EXPECT_TRUE(blockedDirectory.error().message.starts_with("klasör oluşturulamadı: "))
      << blockedDirectory.error().message;

  fs::create_directories(dir.path() / "folder");
  const Status folderTarget = downloadFile(http.url("/file"), dir.file("folder"));
  ASSERT_FALSE(folderTarget.has_value());
  // Compared in full, so the wording for a folder at the target must be the same on every
  // platform.
  EXPECT_EQ(folderTarget.error().message, "dosya oluşturulamadı: open " + dir.file("folder") + ": Is a directory");
}

// Whatever stands in the way of a file, the failure names the path once, after the launcher's
// fixed words; where the system refused for want of rights (a read-only file, a read-only folder
// for the file or for a folder to be made in it), what the player can do follows the system's
// own reason. A folder made read-only here is one even the superuser cannot write (where the
// file system can mark it so); elsewhere those cases are left out.
TEST_F(DownloadTest, WhatStandsInTheWayIsWordedOnceWithAdviceWhereRefused) {
  const std::string advice(sync_messages::refusedAdvice);
  fs::create_directories(dir.path() / "folder");
  dir.write("data", "a file where a folder should be");
  const std::string locked = dir.write("locked.dat", "old");
  fs::create_directories(dir.path() / "shut");
  const test::ReadOnlyFile lockedFile(locked);
  const test::ReadOnlyFile shutFolder(dir.file("shut"));
  const bool shut = shutFolder.ok() && !std::ofstream(dir.path() / "shut" / "probe").is_open();
  const struct {
    std::string target;
    std::string start;  // the fixed words and the operation on the path named
    std::string named;  // the path the text names
    bool refused;
    bool shown;  // whether this file system can show it
  } cases[] = {
      {dir.file("folder"), "dosya oluşturulamadı: open ", dir.file("folder"), false, true},
      {dir.file("data/x.dat"), "klasör oluşturulamadı: mkdir ", dir.file("data"), false, true},
      {locked, "dosya oluşturulamadı: open ", locked, true, lockedFile.ok()},
      {dir.file("shut/new.dat"), "dosya oluşturulamadı: open ", dir.file("shut/new.dat"), true, shut},
      {dir.file("shut/sub/new.dat"), "klasör oluşturulamadı: mkdir ", dir.file("shut/sub"), true, shut},
  };
  for (const auto& c : cases) {
    if (!c.shown) continue;
    SCOPED_TRACE(c.target);
    const auto result = downloadFile(client, http.url("/file"), c.target, "");
    ASSERT_FALSE(result.has_value());
    const std::string& text = result.error().message;
    EXPECT_TRUE(text.starts_with(c.start + c.named + ": ")) << text;
    EXPECT_EQ(text.find(c.named, c.start.size() + 1), std::string::npos) << text;  // said once
    const std::string reason = text.substr(c.start.size() + c.named.size() + 2);
    EXPECT_FALSE(reason.empty()) << text;
    EXPECT_EQ(text.ends_with(advice), c.refused) << text;
    if (c.refused) {
      EXPECT_GT(reason.size(), advice.size()) << text;  // the system's reason comes first
    }
  }
  EXPECT_EQ(test::readFile(locked), "old");
}

// The launcher's fixed words stay first, the cause's own words follow whole, and only a refusal
// is followed by the advice.
TEST(SyncMessages, AdviceFollowsTheReasonOfARefusalOnly) {
  using Text = std::string (*)(const Error&);
  const struct {
    Text text;
    const char* prefix;
  } texts[] = {{sync_messages::createFailed, "dosya oluşturulamadı: "},
               {sync_messages::folderFailed, "klasör oluşturulamadı: "},
               {sync_messages::writeFailed, "yazma hatası: "}};
  const std::string advice(sync_messages::refusedAdvice);
  for (const auto& t : texts) {
    EXPECT_EQ(t.text(Error{"open x: Access is denied", true}),
              t.prefix + std::string("open x: Access is denied") + advice);
    EXPECT_EQ(t.text(Error{"rename x: Permission denied", true}),
              t.prefix + std::string("rename x: Permission denied") + advice);
    EXPECT_EQ(t.text(Error{"open x: Is a directory", false}), t.prefix + std::string("open x: Is a directory"));
  }
}

}  // namespace
}  // namespace zentaria
