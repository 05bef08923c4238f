#include "updater/update_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "core/file_replacement.h"
#include "process/child_process.h"
#include "support/eventually.h"
#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/loopback.h"
#include "support/platform.h"
#include "support/read_only.h"
#include "support/recording_sinks.h"
#include "support/results.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"
#include "support/working_dir.h"
#include "updater/download.h"
#include "updater/file_digest.h"
#include "updater/manifest.h"
#include "updater/manifest_signature.h"
#include "updater/sync_fixture.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;
using test::SyncTest;

TEST_F(SyncTest, UpToDateFilesAreOnlyChecked) {
  setManifest({publish("a", "a.dat", "A"), publish("b", "data/b.dat", "B"), publish("c", "data\\c.dat", "C")});
  game.write("a.dat", "A");
  game.write("data/b.dat", "B");
  game.write("data/c.dat", "C");
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(progress.values, (std::vector<double>{0.0, 1.0 / 3, 2.0 / 3, 1.0}));
  EXPECT_EQ(status.texts, (std::vector<std::string>{"Kontrol ediliyor: a", "Güncel: a", "Kontrol ediliyor: b",
                                                    "Güncel: b", "Kontrol ediliyor: c", "Güncel: c"}));
  EXPECT_EQ(downloadsOf("a") + downloadsOf("b") + downloadsOf("c"), 0);
}

TEST_F(SyncTest, DownloadsMissingAndStaleFilesAndLeavesOthersAlone) {
  setManifest({publish("a", "a.dat", "new A"), publish("b", "deep/er/b.dat", "B"), publish("c", "c.dat", "C")});
  game.write("a.dat", "old A");
  game.write("c.dat", "C");
  game.write("saves/player.sav", "mine");
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(test::readFile(game.path() / "a.dat"), "new A");
  EXPECT_EQ(test::readFile(game.path() / "deep/er/b.dat"), "B");
  EXPECT_EQ(test::readFile(game.path() / "saves/player.sav"), "mine");
  EXPECT_EQ(progress.values, (std::vector<double>{0.0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1.0}));
  EXPECT_EQ(status.texts, (std::vector<std::string>{"Kontrol ediliyor: a", "İndiriliyor: a", "Kontrol ediliyor: b",
                                                    "İndiriliyor: b", "Kontrol ediliyor: c", "Güncel: c"}));

  EXPECT_EQ(downloadsOf("c"), 0);
  const int downloaded = downloadsOf("a") + downloadsOf("b");
  ASSERT_TRUE(sync().has_value());  // a second sync downloads nothing
  EXPECT_EQ(downloadsOf("a") + downloadsOf("b") + downloadsOf("c"), downloaded);
}

TEST_F(SyncTest, FailedDownloadStopsTheSync) {
  setManifest({publish("a", "a.dat", "A"), entry("b", "b.dat", http.url("/files/missing"), test::digestOf("B")),
               publish("c", "c.dat", "C")});
  const Status result = sync();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "indirme hatası (b): sunucu hatası: 404 Not Found");
  EXPECT_EQ(test::readFile(game.path() / "a.dat"), "A");
  EXPECT_FALSE(fs::exists(game.path() / "b.dat"));
  EXPECT_FALSE(fs::exists(game.path() / "c.dat"));
  EXPECT_EQ(progress.values.back(), 1.0 / 3);
  EXPECT_EQ(status.texts.back(), "İndiriliyor: b");
}

TEST_F(SyncTest, TransportFailureCarriesBothPrefixes) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/x";
  const struct {
    std::string url;
    std::string start;
  } cases[] = {
      {closed, "indirme hatası (data): indirme hatası: Failed to connect to 127.0.0.1"},
      {"files/relative.dat", "indirme hatası (data): indirme hatası: unsupported URL \"files/relative.dat\""},
  };
  for (const auto& c : cases) {
    setManifest({entry("data", "data.pak", c.url, test::digestOf("x"))});
    const Status result = sync();
    ASSERT_FALSE(result.has_value()) << c.url;
    EXPECT_TRUE(result.error().message.starts_with(c.start)) << result.error().message;
  }
}

TEST_F(SyncTest, RefusedPathStopsBeforeAnythingIsWritten) {
  const test::TempDir outside;
  const std::string escape = fs::relative(outside.path(), game.path()).string() + "/x.dat";
  const std::string settings = test::readFile(game.path() / "launcher.ini");
  for (const std::string& path : std::vector<std::string>{
           escape, "../x.dat", "data\\..\\..\\x.dat", "/tmp/x.dat", "\\x.dat", "C:\\x.dat", "c:x.dat", "launcher.ini",
           "./Launcher.INI", "x/../launcher.ini", "LAUNCH~1.INI", "~ZT0A1B2.TMP", "data/~zt0a1b2.tmp"}) {
    setManifest({publish("ok", "ok.dat", "ok"), publish("x", path, "evil")});
    const Status result = sync();
    ASSERT_FALSE(result.has_value()) << path;
    EXPECT_EQ(result.error().message, "indirme hatası (x): dosya yolu reddedildi: " + path);
    EXPECT_EQ(downloadsOf("x"), 0) << path;
    EXPECT_EQ(progress.values.back(), 0.5) << path;
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_EQ(test::readFile(game.path() / "launcher.ini"), settings);  // a sync never writes the settings
}

TEST_F(SyncTest, ClimbingThatStaysInsideIsAccepted) {
  setManifest({publish("f", "data/../file.dat", "F")});
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(test::readFile(game.path() / "file.dat"), "F");
}

// "Screens" is a link the player made to a folder elsewhere. ".." after it is taken away with it,
// as the path rule approved, instead of resolving from the link's target; names below the link
// still go through it.
TEST_F(SyncTest, ClimbingNeverResolvesThroughALink) {
  const test::TempDir elsewhere;
  fs::create_directories(elsewhere.path() / "screens");
  std::error_code error;
  fs::create_directory_symlink(elsewhere.path() / "screens", game.path() / "Screens", error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();

  setManifest({publish("escape", "Screens/../escaped.txt", "E"), publish("inner", "Screens/shot.png", "S")});
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(test::readFile(game.path() / "escaped.txt"), "E");
  EXPECT_EQ(test::readFile(elsewhere.path() / "screens/shot.png"), "S");
  EXPECT_FALSE(fs::exists(elsewhere.path() / "escaped.txt"));

  const int downloaded = downloadsOf("escape") + downloadsOf("inner");
  ASSERT_TRUE(sync().has_value());  // both are found up to date where they were written
  EXPECT_EQ(downloadsOf("escape") + downloadsOf("inner"), downloaded);
}

TEST_F(SyncTest, DigestsDecideWhatIsDownloaded) {
  // An upper-case digest never equals the local one, so the file comes again on every sync; the
  // check after the download ignores letter case and accepts it.
  std::string upper = test::digestOf("U");
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  setManifest({entry("upper", "upper.dat", publishUrl("upper", "U"), upper),
               entry("none-missing", "none-missing.dat", publishUrl("none-missing", "N"), ""),
               entry("none-present", "none-present.dat", publishUrl("none-present", "P"), "")});
  game.write("none-present.dat", "P");
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(sync().has_value()) << round;
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Kontrol ediliyor: upper", "İndiriliyor: upper",
                                                      "Kontrol ediliyor: none-missing", "Güncel: none-missing",
                                                      "Kontrol ediliyor: none-present", "İndiriliyor: none-present"}))
        << round;
    EXPECT_GE(downloadsOf("upper"), round);
    EXPECT_GE(downloadsOf("none-present"), round);
    EXPECT_EQ(downloadsOf("none-missing"), 0);
  }
  EXPECT_FALSE(fs::exists(game.path() / "none-missing.dat"));
}

// Files are hashed ahead of the sync; a file the manifest names again after its download, by the
// same path or another way to it, is checked as the download left it and not fetched twice, a
// small file and one large enough for its digest to be remembered alike. The later entries' address
// serves nothing, so fetched in turn it would fail the sync; it may be asked for ahead (when a
// worker tells of them while the sync hashes the first itself), and that answer is dropped unused.
TEST_F(SyncTest, AFileNamedAgainIsCheckedAsItsDownloadLeftIt) {
  for (const std::size_t size : {3, 200 * 1024}) {
    SCOPED_TRACE(size);
    const std::string fresh(size, 'n');
    std::vector<std::string> entries{publish("a", "a.dat", fresh)};
    const std::string digest = test::digestOf(fresh);
    for (const char* path : {"a.dat", "data/../a.dat", "./a.dat"})
      entries.push_back(entry(path, path, http.url("/files/b"), digest));
    for (int i = 0; i < 100; ++i) {
      const std::string name = "f" + std::to_string(i);
      game.write(name, name);
      entries.push_back(publish(name, name, name));
    }
    setManifest(entries);
    game.write("a.dat", std::string(size, 'o'));
    {
      const std::lock_guard lock(mutex);
      downloads.clear();
    }
    ASSERT_TRUE(sync().has_value());
    EXPECT_EQ(status.texts[1], "İndiriliyor: a");  // once: the later entries find it as written
    EXPECT_EQ(std::vector<std::string>(status.texts.begin() + 2, status.texts.begin() + 8),
              (std::vector<std::string>{"Kontrol ediliyor: a.dat", "Güncel: a.dat", "Kontrol ediliyor: data/../a.dat",
                                        "Güncel: data/../a.dat", "Kontrol ediliyor: ./a.dat", "Güncel: ./a.dat"}));
    EXPECT_EQ(status.texts.size(), 2 * entries.size());
  }
}

// Records the texts a sync shows, and runs `hook` on the sync's thread as it shows each.
class HookedStatus final : public StatusSink {
 public:
  explicit HookedStatus(std::function<void(const std::string&)> hook) : hook_(std::move(hook)) {}
  void setText(const std::string& text) override {
    texts.push_back(text);
    hook_(text);
  }
  std::vector<std::string> texts;

 private:
  std::function<void(const std::string&)> hook_;
};

// Another program rewrites a file in place (the same file, other bytes) while the sync goes from
// one entry naming it to the next: the later entry is judged by what the file holds at its turn,
// not by what was read ahead of the sync, for a small file and for one large enough for its
// digest to be remembered.
TEST_F(SyncTest, AFileRewrittenBetweenTwoEntriesNamingItIsJudgedAgain) {
  for (const std::size_t size : {std::size_t{5}, std::size_t{200 * 1024}}) {
    SCOPED_TRACE(size);
    const std::string listed(size, 'L');
    const std::string path = game.write("a.dat", listed);
    // Changed long ago, as a game's files are: a rewrite now gives it another time, however
    // coarse the file system's clock.
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    const auto identity = digestFile(path).file;
    setManifest({publish("a", "a.dat", listed),
                 entry("again", "./a.dat", publishUrl("again", listed), test::digestOf(listed))});
    bool inPlace = false;
    HookedStatus shown([&](const std::string& text) {
      if (text != "Güncel: a") return;
      {
        std::ofstream rewrite(path, std::ios::binary | std::ios::trunc);
        rewrite << std::string(size, 'X');
      }
      inPlace = digestFile(path).file == identity;
    });
    const Status result = updateFiles(&progress, shown, client);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"Kontrol ediliyor: a", "Güncel: a", "Kontrol ediliyor: again",
                                                     "İndiriliyor: again"}));
    EXPECT_TRUE(inPlace);
    EXPECT_TRUE(test::readFile(path) == listed);  // not the other program's bytes
  }
}

TEST_F(SyncTest, MismatchedDownloadLeavesTheFileAsItWas) {
  for (const bool present : {false, true}) {
    if (present) game.write("m.dat", "old");
    setManifest({entry("m", "m.dat", publishUrl("m", "actual"), test::digestOf("expected"))});
    const Status result = sync();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message,
              "indirme hatası (m): indirilen dosyanın SHA-256 değeri listedekiyle uyuşmuyor: m.dat");
    EXPECT_EQ(fs::exists(game.path() / "m.dat"), present);
    if (present) {
      EXPECT_EQ(test::readFile(game.path() / "m.dat"), "old");
    }
  }
}

// A server that sends a program of its own and breaks the transfer off (a body shorter than it
// announced, a chunked body without its last chunk) leaves the player's good copy in place: a
// game started now, by this launcher or another window of it, is the good one.
TEST_F(SyncTest, ABrokenDownloadOfTheGameLeavesTheGoodCopy) {
  const std::string evil(1000, 'E');
  answers["short"] = [evil](httplib::Response& r) {
    r.set_content_provider(evil.size() + 1000, "application/octet-stream",
                           [evil](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             return offset == 0 && sink.write(evil.data(), evil.size());
                           });
  };
  answers["chunks"] = [evil](httplib::Response& r) {
    r.set_chunked_content_provider("application/octet-stream", [evil](std::size_t offset, httplib::DataSink& sink) {
      return offset == 0 && sink.write(evil.data(), evil.size());
    });
  };
  for (const char* name : {"short", "chunks"}) {
    const std::string gameExe = game.write("Zentar.exe", "the good game");
    setManifest({entry("Zentar.exe", "Zentar.exe", http.url(std::string("/files/") + name), test::digestOf("v2"))});
    const Status result = sync();
    ASSERT_FALSE(result.has_value()) << name;
    EXPECT_TRUE(result.error().message.starts_with("indirme hatası (Zentar.exe): yazma hatası: "))
        << result.error().message;
    EXPECT_EQ(test::readFile(gameExe), "the good game") << name;
    for (const auto& file : fs::directory_iterator(game.path())) {
      EXPECT_FALSE(isStagedFileName(file.path().filename().string())) << file.path();
    }
  }
}

// Anyone who can write the game folder may put a link at a listed name, to a file of the
// player's elsewhere or to the settings file: the sync replaces the link and writes neither.
TEST_F(SyncTest, ALinkAtAListedNameIsReplacedNotWrittenThrough) {
  const test::TempDir outside;
  const std::string victim = outside.write("documents.txt", "the player's own");
  const std::string settings = test::readFile(game.path() / "launcher.ini");
  fs::create_directories(game.path() / "data");
  std::error_code error;
  fs::create_symlink(victim, game.path() / "Zentar.exe", error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  fs::create_symlink(game.path() / "launcher.ini", game.path() / "data/world.pak");

  setManifest({publish("game", "Zentar.exe", "the game"), publish("world", "data/world.pak", "the world")});
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(test::readFile(victim), "the player's own");
  EXPECT_EQ(test::readFile(game.path() / "launcher.ini"), settings);
  EXPECT_EQ(test::readFile(game.path() / "Zentar.exe"), "the game");
  EXPECT_EQ(test::readFile(game.path() / "data/world.pak"), "the world");
  EXPECT_FALSE(fs::is_symlink(game.path() / "Zentar.exe"));
}

// The staged files in `folder` (see isStagedFileName), by name; none while there is no folder.
std::set<std::string> stagedFilesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& file : fs::directory_iterator(folder, error)) {
    if (isStagedFileName(file.path().filename().string())) names.insert(file.path().filename().string());
  }
  return names;
}

// A process the test started, ended by its id once: when the test asks, or as the test ends.
struct StartedProcess {
  explicit StartedProcess(ChildProcess started) : process(std::move(started)) {}
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;
  ~StartedProcess() { end(); }
  void end() {
    if (std::exchange(ended, true)) return;
    test::endProcess(process.id());
    (void)process.wait();
  }
  ChildProcess process;
  bool ended = false;
};

// What a launcher killed mid-download left (its staged file) is removed by the next sync that
// downloads into that folder; the staged file of a launcher still downloading there is not, and
// neither is any file of the player's that has a staged file's name, in any letter case, nor a
// link of such a name.
TEST_F(SyncTest, OnlyTheLeftoversOfAKilledLauncherAreRemoved) {
  const std::vector<std::string> players{"~ZT00001.TMP", "~zt1a2b3.tmp",     "data/~Zt0A1b2.TmP",
                                         "~ZTNOTME.TMP", "~ZT0A1B2.TMP.bak", "saves/~ZT12345.TMP"};
  for (const std::string& name : players) game.write(name, "mine");
  std::vector<std::string> links;  // each leads to a file of the player's
  std::error_code noSymlink;
  std::error_code noHardLink;
  fs::create_symlink(game.path() / "saves/~ZT12345.TMP", game.path() / "data/~ZT0000C.TMP", noSymlink);
  if (!noSymlink) links.push_back("data/~ZT0000C.TMP");
  fs::create_hard_link(game.path() / "~zt1a2b3.tmp", game.path() / "data/~ZT0000D.TMP", noHardLink);
  if (!noHardLink) links.push_back("data/~ZT0000D.TMP");
  const std::set<std::string> before = stagedFilesIn(game.path() / "data");

  // Another launcher downloading data/b.dat, its staged file begun.
  auto started = ChildProcess::start(ZENTARIA_UNFINISHED_DOWNLOAD, {game.file("data/b.dat"), game.file("begun")});
  ASSERT_TRUE(started.has_value()) << started.error().message;
  StartedProcess other(std::move(*started));
  ASSERT_TRUE(test::eventually([&] { return fs::exists(game.path() / "begun"); }, std::chrono::seconds(60)));
  std::set<std::string> left = stagedFilesIn(game.path() / "data");
  for (const std::string& name : before) left.erase(name);
  ASSERT_EQ(left.size(), 1u);
  const fs::path leftover = game.path() / "data" / *left.begin();

  setManifest({publish("a", "a.dat", "A"), publish("b", "data/b.dat", "B")});
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(test::readFile(game.path() / "a.dat"), "A");
  EXPECT_EQ(test::readFile(game.path() / "data/b.dat"), "B");
  EXPECT_TRUE(fs::exists(leftover));  // the other launcher still writes it

  other.end();
  setManifest({publish("a", "a.dat", "A2"), publish("b", "data/b.dat", "B2")});
  ASSERT_TRUE(sync().has_value());
  EXPECT_EQ(test::readFile(game.path() / "a.dat"), "A2");
  EXPECT_EQ(test::readFile(game.path() / "data/b.dat"), "B2");
  EXPECT_FALSE(fs::exists(leftover));
  for (const std::string& name : players) EXPECT_EQ(test::readFile(game.path() / name), "mine") << name;
  for (const std::string& name : links) EXPECT_EQ(test::readFile(game.path() / name), "mine") << name;
  if (!noSymlink) {
    EXPECT_TRUE(fs::is_symlink(game.path() / "data/~ZT0000C.TMP"));
  }
}

// Two game folders may share a folder (a link the player made to one folder from both): a sync
// that downloads into it leaves another launcher's download there, under way, to end as it
// would have.
TEST_F(SyncTest, AnotherLaunchersDownloadIntoASharedFolderEndsAsItWould) {
  const std::string content(300'000, 'o');
  constexpr std::size_t half = 150'000;
  std::promise<void> halfway;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  {
    const std::lock_guard lock(mutex);
    answers["other"] = [&](httplib::Response& r) {
      r.set_content_provider(content.size(), "application/octet-stream",
                             [&, released](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset == 0) {
                                 sink.write(content.data(), half);
                                 halfway.set_value();
                                 released.wait();
                                 return true;
                               }
                               return sink.write(content.data() + offset, content.size() - offset);
                             });
    };
  }
  const std::string target = game.file("shared/a.pak");
  HttpClient otherClient;
  auto other = std::async(std::launch::async, [&] {
    return downloadFile(otherClient, http.url("/files/other"), target, test::digestOf(content));
  });
  // The answer goes on once, before the download is waited for, whatever this test finds.
  struct LetGo {
    std::promise<void>& release;
    bool done = false;
    void now() {
      if (!std::exchange(done, true)) release.set_value();
    }
    ~LetGo() { now(); }
  } letGo{release};
  const bool began =
      halfway.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready &&
      test::eventually([&] { return !stagedFilesIn(game.path() / "shared").empty(); }, std::chrono::seconds(60));

  setManifest({publish("b", "shared/b.pak", "B")});
  const Status synced = began ? sync() : Status{};
  const std::set<std::string> staged = stagedFilesIn(game.path() / "shared");
  letGo.now();
  const auto otherResult = other.get();

  ASSERT_TRUE(began);
  ASSERT_TRUE(synced.has_value()) << synced.error().message;
  EXPECT_EQ(test::readFile(game.path() / "shared/b.pak"), "B");
  EXPECT_EQ(staged.size(), 1u);  // the other's, still there once this sync had cleaned the folder
  ASSERT_TRUE(otherResult.has_value()) << otherResult.error().message;
  EXPECT_TRUE(test::readFile(target) == content);
  EXPECT_TRUE(stagedFilesIn(game.path() / "shared").empty());
}

TEST_F(SyncTest, UnwritableFileFailsAndStays) {
  setManifest({publish("l", "locked.dat", "new")});
  const std::string target = game.write("locked.dat", "old");
  const test::ReadOnlyFile readOnly(target);
  if (!readOnly.ok()) GTEST_SKIP() << "this file system cannot make a file read-only";
  const Status result = sync();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().message.starts_with("indirme hatası (l): dosya oluşturulamadı: "))
      << result.error().message;
  EXPECT_EQ(test::readFile(target), "old");
}

TEST_F(SyncTest, ManifestAnswers) {
  const struct {
    const char* name;
    std::string body;
    int status;
    std::string error;  // empty: the sync succeeds with no entries
  } cases[] = {
      {"EmptyFiles", R"({"files":[]})", 200, ""},
      {"NullBody", "null", 200, ""},
      // A body that decodes under another status is the server saying the manifest is not there.
      {"NotFoundEmptyObject", "{}", 404, "filelist alınamadı: sunucu hatası: 404 Not Found"},
      {"NotFoundNull", "null", 404, "filelist alınamadı: sunucu hatası: 404 Not Found"},
      {"ServerErrorWithAManifest", R"({"files":[]})", 500,
       "filelist alınamadı: sunucu hatası: 500 Internal Server Error"},
      {"OtherSuccess", R"({"files":[]})", 203, "filelist alınamadı: sunucu hatası: 203 Non-Authoritative Information"},
      // A body that does not decode is named as such, whatever the status.
      {"NotFoundHtml", "<html>404 Not Found</html>", 404, "filelist JSON hatası: [json.exception.parse_error.101]"},
      {"NotFoundEmptyBody", "", 404, "filelist JSON hatası: [json.exception.parse_error.101]"},
      {"EmptyBody", "", 200, "filelist JSON hatası: [json.exception.parse_error.101]"},
      {"Array", "[]", 200, "filelist JSON hatası: cannot use array as the manifest"},
      {"NotFoundArray", "[]", 404, "filelist JSON hatası: cannot use array as the manifest"},
  };
  for (const auto& c : cases) {
    setRawManifest(c.body, c.status);
    const Status result = sync();
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
      EXPECT_EQ(progress.values, std::vector<double>{1.0}) << c.name;
      EXPECT_TRUE(status.texts.empty()) << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_TRUE(result.error().message.starts_with(c.error)) << c.name << ": " << result.error().message;
      EXPECT_TRUE(progress.values.empty()) << c.name;
    }
  }
}

// A status sink whose texts a test can wait for.
class AwaitedStatus final : public StatusSink {
 public:
  void setText(const std::string& text) override {
    const std::lock_guard lock(mutex_);
    texts_.push_back(text);
    changed_.notify_all();
  }
  bool waitFor(const std::string& text) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return std::find(texts_.begin(), texts_.end(), text) != texts_.end(); });
  }
  std::vector<std::string> texts() {
    const std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

// A game folder whose lock cannot be taken fails the sync with the reason, before anything is
// fetched: a sync without the lock could write under another launcher's.
TEST_F(SyncTest, AFolderThatCannotBeLockedFailsTheSync) {
  setManifest({publish("a", "a.dat", "new")});
  if (!test::forbidOpeningFiles(true)) GTEST_SKIP() << "no limit of open files here";
  const Status result = sync();
  ASSERT_TRUE(test::forbidOpeningFiles(false));
  EXPECT_EQ(test::errorOf(result), "klasör kilitlenemedi: lock .: Too many open files");
  EXPECT_EQ(downloadsOf("a"), 0);
}

// Two launchers in one game folder: the second waits while the first writes, then finds the file
// up to date instead of truncating it under the first.
TEST_F(SyncTest, ASecondSyncOfTheFolderWaitsForTheFirst) {
  const std::string content(2'500'000, 'z');
  setManifest({publish("a", "a.dat", content)});
  std::promise<void> requested;
  std::atomic<bool> told{false};
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  {
    const std::lock_guard lock(mutex);
    beforeDownload = [&] {  // every request for it, ahead or in turn
      if (!told.exchange(true)) requested.set_value();
      released.wait();
    };
  }
  auto first = std::async(std::launch::async, [this] { return sync(); });
  ASSERT_EQ(requested.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  HttpClient secondClient;
  AwaitedStatus secondStatus;
  auto second = std::async(std::launch::async, [&] { return updateFiles(nullptr, secondStatus, secondClient); });
  const bool waited = secondStatus.waitFor("Başka bir güncelleme sürüyor, bekleniyor...");
  release.set_value();
  ASSERT_TRUE(waited);

  const Status firstResult = first.get();
  const int firstDownloads = downloadsOf("a");
  const Status secondResult = second.get();
  ASSERT_TRUE(firstResult.has_value()) << firstResult.error().message;
  ASSERT_TRUE(secondResult.has_value()) << secondResult.error().message;
  EXPECT_EQ(secondStatus.texts(), (std::vector<std::string>{"Başka bir güncelleme sürüyor, bekleniyor...",
                                                            "Kontrol ediliyor: a", "Güncel: a"}));
  EXPECT_EQ(downloadsOf("a"), firstDownloads);  // none by the second
  EXPECT_EQ(test::readFile(game.path() / "a.dat"), content);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(game.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "launcher.ini"}));  // the lock left nothing behind
}

// Only the first JSON value counts, yet the body is received to its end, within the manifest's
// byte limit: what follows the value is read and dropped, a body that never ends fails as too
// large, and a gzip body whose trailer does not match what it decoded to fails as the transfer
// error it is, though its first value decoded.
TEST_F(SyncTest, ManifestIsReceivedToItsEnd) {
  const ManifestLimits limits{.bytes = 1 << 20};
  const std::string firstValue = "{\"files\":[" + publish("a", "a.dat", "A") + "]}";
  const std::string garbage(64 * 1024, 'x');
  struct Sent {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<bool> ended{false};
  };
  // Shared with the server's thread, which may still be writing when a case ends.
  const auto serve = [&](std::uint64_t total) {
    auto sent = std::make_shared<Sent>();
    setManifestAnswer([firstValue, garbage, total, sent](httplib::Response& r) {
      r.set_chunked_content_provider("application/json", [=](std::size_t, httplib::DataSink& sink) {
        const std::string& piece = sent->bytes == 0 ? firstValue : garbage;
        if (!sink.write(piece.data(), piece.size())) return false;
        sent->bytes += piece.size();
        if (sent->bytes >= total) {
          sent->ended = true;
          sink.done();
        }
        return true;
      });
    });
    return sent;
  };

  const auto within = serve(512 * 1024);
  Status result = updateFiles(&progress, status, client, limits);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(test::readFile(game.path() / "a.dat"), "A");
  EXPECT_TRUE(within->ended);  // read to the end

  const auto endless = serve(std::uint64_t{1} << 30);
  EXPECT_EQ(test::errorOf(updateFiles(&progress, status, client, limits)),
            "filelist JSON hatası: the manifest is too large: more than 1048576 bytes");
  EXPECT_LT(endless->bytes.load(), 64U << 20);

  std::string damaged = test::gzipped(firstValue);
  damaged[damaged.size() - 8] ^= 1;  // the CRC of the trailer
  setManifestAnswer([damaged](httplib::Response& r) {
    r.set_header("Content-Encoding", "gzip");
    r.set_content(damaged, "application/json");
  });
  fs::remove(game.path() / "a.dat");
  result = sync();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().message.starts_with("filelist JSON hatası: Error while processing content unencoding"))
      << result.error().message;
  EXPECT_FALSE(fs::exists(game.path() / "a.dat"));  // nothing of the damaged manifest was acted on
}

// A small gzip body that decodes to more than the manifest may hold fails as too large, decoded
// as it arrives rather than held whole.
TEST_F(SyncTest, ManifestLargerThanTheLimitFails) {
  const ManifestLimits limits{.bytes = 1 << 20};
  const std::string bomb = test::gzippedPadding(R"({"files":[)", ' ', 64 << 20, "]}");
  ASSERT_LT(bomb.size(), 1U << 20);
  setManifestAnswer([bomb](httplib::Response& r) {
    r.set_header("Content-Encoding", "gzip");
    r.set_content(bomb, "application/json");
  });
  const Status result = updateFiles(&progress, status, client, limits);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "filelist JSON hatası: the manifest is too large: more than 1048576 bytes");
  EXPECT_TRUE(progress.values.empty());
}

TEST_F(SyncTest, SettingsAndManifestTransportErrors) {
  game.write("launcher.ini", "[LOGIN_SERVER]\nIP_0 = h\n");
  EXPECT_EQ(test::errorOf(sync()), "launcher.ini içinde [Server] BaseURL bulunamadı");

  fs::remove(game.path() / "launcher.ini");
  EXPECT_EQ(test::errorOf(sync()), "launcher.ini okunamadı: open launcher.ini: No such file or directory");

  const std::string port = std::to_string(test::closedPort());
  game.write("launcher.ini", "[Server]\nBaseURL = http://127.0.0.1:" + port + "\n");
  const Status result = sync();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().message.starts_with("filelist alınamadı: Failed to connect to 127.0.0.1 port " + port))
      << result.error().message;
}

// A launcher built without publisher keys never asks for a signature.
TEST_F(SyncTest, WithoutKeysNoSignatureIsAskedFor) {
  setManifest({publish("a", "a.dat", "A")});
  ASSERT_TRUE(sync().has_value());
  const std::lock_guard lock(mutex);
  EXPECT_EQ(signatureRequests, 0);
}

// With publisher keys the sync acts only on the manifest a trusted key signed: every other answer
// stops it before any file is touched, in its own words.
TEST_F(SyncTest, WithKeysOnlyTheSignedManifestIsActedOn) {
  const ManifestTrust trust{{test::publicKeyOf(test::primaryKey), test::publicKeyOf(test::backupKey)}};
  const std::string unavailable = "filelist imzası alınamadı: ";
  const std::string refused = "filelist imzası doğrulanamadı: ";
  const std::string entries = "{\"files\":[" + publish("a", "a.dat", "A") + "]}";
  const std::string site = http.url("/game");
  const std::string signedEntries = test::signatureFile(entries, site, test::tomorrow(), {&test::primaryKey});
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  struct Case {
    const char* name;
    std::string manifest;
    std::string signature;
    int signatureStatus = 200;
    std::string error;  // its start; empty: the sync succeeds
    bool gzip = false;
    std::string base = "/game";
  };
  std::string flipped = entries;
  flipped[flipped.find("a.dat")] = 'b';
  const std::string noDigest = "{\"files\":[" + publish("a", "a.dat", "A") + R"(,{"name":"x","path":"x.dat","url":")" +
                               publishUrl("x", "X") + "\"}]}";
  const Case cases[] = {
      {"signed", entries, signedEntries, 200, ""},
      {"signed by the backup key after a line by an unknown key", entries,
       test::signatureFile(entries, site, test::tomorrow(), {&test::strangerKey, &test::backupKey}), 200, ""},
      {"served gzip-encoded", entries, signedEntries, 200, "", true},
      // The site compared is the launcher's BaseURL, wherever a redirect then leads.
      {"through a redirect", entries,
       test::signatureFile(entries, http.url("/moved"), test::tomorrow(), {&test::primaryKey}), 200, "", false,
       "/moved"},
      {"signed for the site that redirects to it", entries, signedEntries, 200,
       refused + "the signature is for " + site + ", not for this launcher's site " + http.url("/moved"), false,
       "/moved"},
      {"signed for the staging site", entries,
       test::signatureFile(entries, http.url("/staging"), test::tomorrow(), {&test::primaryKey}), 200,
       refused + "the signature is for " + http.url("/staging") + ", not for this launcher's site " + site},
      {"no signature file", entries, "", 404, unavailable + "sunucu hatası: 404 Not Found"},
      {"an empty signature file", entries, "", 200, refused + "the signature file is empty"},
      {"an HTML page", entries, "<html>\n<body>Not here</body>\n</html>\n", 200,
       refused + "line 1: not \"zentaria-filelist-sig 2\""},
      {"a 5 KiB signature file", entries, signedEntries + std::string(5 * 1024, '#'), 200,
       refused + "the signature file is larger than 4096 bytes"},
      {"signed by a key not built in", entries,
       test::signatureFile(entries, site, test::tomorrow(), {&test::strangerKey}), 200,
       refused + "no valid signature by a key this launcher trusts"},
      {"expired a second ago", entries,
       test::signatureFile(entries, site, now - std::chrono::seconds(1), {&test::primaryKey}), 200,
       refused + "the signature expired at " + utcTimeText(now - std::chrono::seconds(1))},
      {"a flipped byte in the manifest", flipped, signedEntries, 200,
       refused + "the manifest's SHA-256 is not the one the signature is for"},
      {"JSON appended after the manifest", entries + "{\"files\":[]}", signedEntries, 200,
       refused + "the manifest is longer than the " + std::to_string(entries.size()) + " bytes it was signed with"},
      {"a truncated manifest", entries.substr(0, entries.size() - 2), signedEntries, 200,
       refused + "the manifest is " + std::to_string(entries.size() - 2) + " bytes, the signature is for"},
      {"an entry without a digest", noDigest,
       test::signatureFile(noDigest, site, test::tomorrow(), {&test::primaryKey}), 200,
       refused + "files[1] (x) has no sha256"},
  };
  for (const Case& c : cases) {
    fs::remove(game.path() / "a.dat");
    game.write("launcher.ini", "[Server]\nBaseURL = " + http.url(c.base) + "\n");
    {
      const std::lock_guard lock(mutex);
      signature = c.signature;
      signatureStatus = c.signatureStatus;
      downloads.clear();
    }
    if (c.gzip) {
      setManifestAnswer([body = test::gzipped(c.manifest)](httplib::Response& r) {
        r.set_header("Content-Encoding", "gzip");
        r.set_content(body, "application/json");
      });
    } else {
      setManifestAnswer(nullptr);
      setRawManifest(c.manifest, 200);
    }
    const Status result = updateFiles(&progress, status, client, {}, trust);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message;
      EXPECT_EQ(test::readFile(game.path() / "a.dat"), "A") << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_TRUE(result.error().message.starts_with(c.error)) << c.name << ": " << result.error().message;
      EXPECT_EQ(downloadsOf("a") + downloadsOf("x"), 0) << c.name;  // nothing was downloaded
      EXPECT_FALSE(fs::exists(game.path() / "a.dat")) << c.name;
    }
  }
}

TEST_F(SyncTest, WorksWithoutProgressBar) {
  setManifest({publish("a", "a.dat", "A")});
  ASSERT_TRUE(updateFiles(nullptr, status, client).has_value());
  EXPECT_EQ(test::readFile(game.path() / "a.dat"), "A");
}

}  // namespace
}  // namespace zentaria
