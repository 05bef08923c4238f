/*
 * Checks that games are counted and ended by image name. The CountInListing tests pass fixed text
 * to countInListing and start no process. The GameProcesses tests start copies of the fake game
 * under chosen names and look at them through countGameProcesses and killGameProcesses. Those two
 * go by name and not by who started the process, so the fixture first asserts that no game is
 * running.
 */
#include "process/process_tools.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <future>

#include "fake_games.h"
#include "process/child_process.h"
#include "support/temp_dir.h"

namespace zentaria {
namespace {

TEST(CountInListing, CountsWholeImageNamesIgnoringCase) {
  const std::string listing =
      "\r\n"
      "Image Name                     PID Session Name        Session#    Mem Usage\r\n"
      "========================= ======== ================ =========== ============\r\n"
      "System Idle Process              0 Services                   0          8 K\r\n"
      "Zentar.exe                    4242 Console                    1    120,004 K\r\n"
      "ZENTAR.EXE                    4343 Console                    1    118,112 K\r\n"
      "Zentar.exe.bak                4444 Console                    1      1,000 K\r\n"
      "MyZentar.exe                  4545 Console                    1      1,000 K\r\n"
      "ZentarPlus.exe                4646 Console                    1      9,000 K\r\n"
      "   \r\n"
      "\tzentar.exe\n"
      "zenplus.exe";
  // The name is compared with the whole first word of a line. "Zentar.exe" gives 3: PIDs 4242 and
  // 4343 and the line that starts with a tab. "System" matches the first word of "System Idle
  // Process", "Zentar" is only part of a word, and an empty name must not match the blank lines.
  const struct {
    const char* name;
    int count;
  } cases[] = {{"Zentar.exe", 3},   {"zentar.EXE", 3}, {"ZentarPlus.exe", 1}, {"zenplus.exe", 1},
               {"MyZentar.exe", 1}, {"Zentar", 0},     {"System", 1},         {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(countInListing(listing, c.name), c.count) << c.name;
  EXPECT_EQ(countInListing("", "Zentar.exe"), 0);
}

// tasklist as a Turkish Windows prints it: the header and other programs' names in the console's
// OEM code page (857: 0x94 is ö, 0x81 ü, 0x8D ı, 0x98 İ), '.' separating thousands.
TEST(CountInListing, ReadsAListingInAnotherLanguageAndCodePage) {
  // A hex escape takes in every hex digit after it, so the character that follows one of these
  // bytes must not be a digit or a letter from a to f.
  const std::string listing =
      "\r\n"
      "G\x94r\x81nt\x81 Ad\x8D                    PID Oturum Ad\x8D         Oturum#    Bellek Kul.\r\n"
      "========================= ======== ================ =========== ============\r\n"
      "System Idle Process              0 Services                   0          8 K\r\n"
      "G\x81ncelleyici.exe              812 Console                    1     12.480 K\r\n"
      "Zentar.exe                    4242 Console                    1    120.004 K\r\n"
      "\x98zleyici.exe                  900 Console                    1      3.112 K\r\n"
      "zentar.exe                    4343 Console                    1  1.118.112 K\r\n";
  EXPECT_EQ(countInListing(listing, "Zentar.exe"), 2);
  EXPECT_EQ(countInListing(listing, "ZentarPlus.exe"), 0);
  // The name is given in the listing's own bytes, since countInListing is not told the code page.
  EXPECT_EQ(countInListing(listing, "G\x81ncelleyici.exe"), 1);
}

class GameProcesses : public testing::Test {
 protected:
  // A fatal failure in here makes gtest skip the test body, so killGameProcesses is not reached
  // while a foreign game runs.
  void SetUp() override { test::expectNoForeignGames(); }

  // Throws when the start fails, because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  ChildProcess startFake(const std::string& name) {
    auto child = ChildProcess::start(test::installFakeGame(dir.path(), name), {});
    if (!child) throw std::runtime_error("cannot start " + name + ": " + child.error().message);
    return std::move(*child);
  }

  test::TempDir dir;
};

TEST_F(GameProcesses, CountsAndEndsGamesByImageName) {
  std::vector<ChildProcess> games;
  // Each in a folder of its own: on Windows "Zentar.exe" and "ZENTAR.EXE" are one file name.
  for (const char* name : {"a/Zentar.exe", "b/ZENTAR.EXE", "c/ZentarPlus.exe", "d/zenplus.exe"}) {
    games.push_back(startFake(name));
  }
  // Its name ends in a game's name, so it shows that ending games matches whole names too.
  ChildProcess bystander = startFake("e/MyZentar.exe");

  EXPECT_EQ(countGameProcesses("Zentar.exe").value(), 2);
  EXPECT_EQ(countGameProcesses("ZentarPlus.exe").value(), 1);
  EXPECT_EQ(countGameProcesses("zenplus.exe").value(), 1);
  EXPECT_EQ(countGameProcesses("MyZentar.exe").value(), 1);

  killGameProcesses();
  for (ChildProcess& game : games) {
    auto ended = std::async(std::launch::async, [&] { return game.wait(); });
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready) << game.id();
    EXPECT_TRUE(test::endedByForce(ended.get().value()));
  }
  // Counted after every game's wait() has returned, so a game that is still ending cannot show up
  // here.
  for (const std::string& name : processes) EXPECT_EQ(countGameProcesses(name).value(), 0) << name;
  EXPECT_EQ(countGameProcesses("MyZentar.exe").value(), 1);

  // killGameProcesses leaves this one running, so the test has to end it, by its id.
  test::endProcess(bystander.id());
  EXPECT_TRUE(test::endedByForce(bystander.wait().value()));
}

TEST_F(GameProcesses, EndingWithNoneRunningReturns) {
  killGameProcesses();
  EXPECT_EQ(countGameProcesses("Zentar.exe").value(), 0);
}

}  // namespace
}  // namespace zentaria
