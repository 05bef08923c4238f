#include "updater/digests_ahead.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_tree.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"
#include "updater/game_path.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// A game folder as the working directory and the entries told to a DigestsAhead, kept alive here
// as a manifest's text would be.
class DigestsAheadTest : public testing::Test {
 protected:
  DigestsAheadTest() : cwd(game.path()) {}

  // Tells `ahead` of an entry for `path` whose file should hold `content`.
  void tell(DigestsAhead& ahead, const std::string& path, const std::string& content) {
    texts.push_back(path);
    texts.push_back(test::digestOf(content));
    ahead.add(FileEntryView{{}, texts[texts.size() - 2], {}, texts.back(), {}});
  }

  // What the sync asks for entry `index`.
  static bool holds(DigestsAhead& ahead, std::size_t index, const std::string& path, const std::string& content) {
    return ahead.holdsDigest(index, *checkGamePath(path), test::digestOf(content));
  }

  // Writes `content` to `path` as a download does (truncated in place), telling `ahead`.
  static void write(DigestsAhead& ahead, const std::string& path, const std::string& content) {
    ahead.writing();
    auto file = OpenFile::create(*checkGamePath(path));
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->write(content).has_value());
    ahead.written(*file->identity());
  }

  test::TempDir game;
  test::WorkingDirectory cwd;
  std::deque<std::string> texts;  // never moves what it holds
};

// After the sync's writes every answer is the file's own, whether the workers judged an entry
// before a write or after it: every entry naming the file written, by any spelling or link, and
// every entry whose file could not be read, is judged again; so is every entry after a write of
// a file the system did not name. (Which verdicts a write leaves standing is WriteLog's, tested
// without threads.)
TEST_F(DigestsAheadTest, AfterTheSyncsWritesEveryAnswerIsTheFilesOwn) {
  game.write("a.dat", "old");
  game.write("b.dat", "b");
  std::error_code noLink;
  fs::create_hard_link(game.path() / "a.dat", game.path() / "h.dat", noLink);
  const std::vector<std::string> namesOfA = noLink ? std::vector<std::string>{"./a.dat", "x/../a.dat"}
                                                   : std::vector<std::string>{"./a.dat", "x/../a.dat", "h.dat"};
  DigestsAhead ahead(2);
  tell(ahead, "a.dat", "new");
  tell(ahead, "b.dat", "b");
  for (const std::string& path : namesOfA) tell(ahead, path, "new");
  tell(ahead, "m.dat", "m");
  tell(ahead, "./m.dat", "m");
  tell(ahead, "b.dat", "b");
  ahead.end();

  EXPECT_FALSE(holds(ahead, 0, "a.dat", "new"));
  write(ahead, "a.dat", "new");
  EXPECT_TRUE(holds(ahead, 1, "b.dat", "b"));
  std::size_t index = 2;
  for (const std::string& path : namesOfA) EXPECT_TRUE(holds(ahead, index++, path, "new")) << path;
  EXPECT_FALSE(holds(ahead, index++, "m.dat", "m"));
  write(ahead, "m.dat", "m");
  EXPECT_TRUE(holds(ahead, index++, "./m.dat", "m"));
  // b.dat rewritten by the sync, the system not saying which file it wrote.
  ahead.writing();
  game.write("b.dat", "changed");
  ahead.written(std::nullopt);
  EXPECT_FALSE(holds(ahead, index, "b.dat", "b"));
}

// Entries told before a restart are forgotten; with no worker at all the sync hashes each itself.
TEST_F(DigestsAheadTest, CountsOnlyTheEntriesToldSinceTheRestart) {
  game.write("b.dat", "b");
  for (const std::size_t workers : {0, 2}) {
    DigestsAhead ahead(workers);
    for (int i = 0; i < 200; ++i) tell(ahead, "x" + std::to_string(i), "x");
    ahead.restart();
    for (int i = 0; i < 200; ++i) tell(ahead, "b.dat", i % 2 == 0 ? "b" : "other");
    ahead.end();
    for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(holds(ahead, i, "b.dat", i % 2 == 0 ? "b" : "other"), i % 2 == 0);
  }
}

// Past the entries the decoder told (a window's worth), the entries are taken from the whole list
// as the sync goes, and every answer is the file's own.
TEST_F(DigestsAheadTest, TakesTheEntriesPastTheWindowFromTheList) {
  game.write("b.dat", "b");
  const std::string holds = test::digestOf("b");
  const std::string differs = test::digestOf("other");
  std::vector<FileEntry> entries;
  entries.reserve(1000);
  for (int i = 0; i < 1000; ++i)
    entries.push_back({"", i % 3 == 0 ? "missing.dat" : "b.dat", "", i % 2 == 0 ? holds : differs});
  const PackedFileList list = test::packedFileList(entries);
  for (const std::size_t window : {1, 16, 4096}) {
    DigestsAhead ahead(2, window);
    for (std::size_t i = 0; i < list.size(); ++i) ahead.add(list[i]);
    ahead.end();
    ahead.follow(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const FileEntryView entry = list[i];
      EXPECT_EQ(ahead.holdsDigest(i, *checkGamePath(entry.Path), entry.SHA256), i % 3 != 0 && i % 2 == 0)
          << "entry " << i << ", window " << window;
    }
  }
}

}  // namespace
}  // namespace zentaria
