/*
 * Checks that FolderLock gives a folder to one holder at a time. tryTake has three outcomes: an
 * error, an empty optional when the folder is held, or the lock; take waits instead of coming back
 * empty. The tests hold a lock on their own thread and probe from another one.
 */
#include "updater/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>

#include "support/temp_dir.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;

// Whether `folder` is free for a thread other than the caller's, which may hold it itself.
bool freeForAnotherThread(const std::string& folder) {
  // launch::async forces a new thread, and get waits for it, so capturing folder by reference is
  // sound. A lock the probe obtains is released when the lambda returns, leaving the folder as it
  // was.
  return std::async(std::launch::async,
                    [&folder] {
                      auto lock = FolderLock::tryTake(folder);
                      EXPECT_TRUE(lock.has_value()) << lock.error().message;
                      return lock && lock->has_value();
                    })
      .get();
}

TEST(FolderLock, OneHolderPerFolderWhateverThePathSays) {
  const test::TempDir game;
  const test::TempDir other;
  const std::string folder = game.path().string();
  {
    auto held = FolderLock::tryTake(folder);
    ASSERT_TRUE(held.has_value()) << held.error().message;
    ASSERT_TRUE(held->has_value());
    EXPECT_FALSE(freeForAnotherThread(folder));
    EXPECT_FALSE(freeForAnotherThread((game.path() / ".").string()));
    // Goes through the other folder's parent, so it relies on both temporary folders sharing one.
    EXPECT_FALSE(freeForAnotherThread((other.path() / ".." / game.path().filename()).string() + "/"));
    EXPECT_TRUE(freeForAnotherThread(other.path().string()));
  }
  EXPECT_TRUE(freeForAnotherThread(folder));
  EXPECT_TRUE(fs::is_empty(game.path()));  // nothing is left in the folder
}

TEST(FolderLock, TakeWaitsForTheHolder) {
  const test::TempDir game;
  const std::string folder = game.path().string();
  auto held = FolderLock::tryTake(folder);
  ASSERT_TRUE(held.has_value() && held->has_value());

  std::atomic<bool> released{false};
  std::promise<void> tried;
  auto waiter = std::async(std::launch::async, [&] {
    const auto busy = FolderLock::tryTake(folder);
    const bool sawBusy = busy.has_value() && !busy->has_value();
    tried.set_value();
    const auto taken = FolderLock::take(folder);
    return sawBusy && taken.has_value() && released.load();
  });
  tried.get_future().wait();
  // Set before the lock is let go: in the other order the waiter could take the lock and still
  // read false. A take that returned while the folder was held would read false and fail the test.
  released = true;
  held->reset();
  EXPECT_TRUE(waiter.get());
}

TEST(FolderLock, AMissingFolderFails) {
  const test::TempDir game;
  const std::string missing = (game.path() / "missing").string();
  const auto lock = FolderLock::tryTake(missing);
  // A missing folder must be an error, not the empty optional that means busy.
  ASSERT_FALSE(lock.has_value());
  EXPECT_TRUE(lock.error().message.starts_with("lock " + missing + ": ")) << lock.error().message;
}

}  // namespace
}  // namespace zentaria
