#include "process/game_sessions.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/build_settings.h"
#include "process/child_process.h"
#include "process/process_tools.h"

namespace zentaria {

struct GameSessions::Shared {
  explicit Shared(Callback callback) : onLastEnded(std::move(callback)) {}

  // Waits for `game`, removes it from the list and, when the list is empty, calls back.
  void watch(ChildProcess game) {
    const long id = game.id();
    (void)game.wait();  // its exit status is of no interest
    bool last = false;
    {
      const std::lock_guard lock(mutex);
      cmds.erase(std::find(cmds.begin(), cmds.end(), id));
      last = cmds.empty();
    }
    if (last && onLastEnded) onLastEnded();
  }

  const Callback onLastEnded;
  mutable std::mutex mutex;
  std::vector<long> cmds;
};

GameSessions::GameSessions(Callback onLastEnded)
    : GameSessions(std::move(onLastEnded), "./Zentar.exe", std::string(build::launchToken)) {}

GameSessions::GameSessions(Callback onLastEnded, std::string program, std::string token)
    : shared_(std::make_shared<Shared>(std::move(onLastEnded))), program_(std::move(program)), token_(std::move(token)) {}

Status GameSessions::start() {
  ChildOptions options;
  options.workingDirectory = ".";
  auto game = ChildProcess::start(program_, {token_}, options);
  if (!game) return std::unexpected(game.error());
  {
    // Recorded before its watcher runs, so a game that ends at once is removed after it was added.
    const std::lock_guard lock(shared_->mutex);
    shared_->cmds.push_back(game->id());
  }
  try {
    std::thread([shared = shared_, game = std::move(*game)]() mutable { shared->watch(std::move(game)); }).detach();
  } catch (const std::system_error& e) {
    // Without a watcher the game cannot be tracked; it keeps running, unlisted.
    const std::lock_guard lock(shared_->mutex);
    shared_->cmds.pop_back();
    return fail(std::string("exit watcher: ") + e.what());
  }
  return {};
}

std::vector<long> GameSessions::running() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->cmds;
}

Result<PlayResult> play(GameSessions& sessions) {
  const auto count = countGameProcesses("Zentar.exe");
  if (!count) return fail("Oyun durumu kontrol edilemedi: " + count.error().message);
  if (*count >= instanceLimit) return PlayResult::LimitReached;
  if (Status started = sessions.start(); !started) return fail("Oyun başlatılamadı: " + started.error().message);
  return PlayResult::Started;
}

}  // namespace zentaria
