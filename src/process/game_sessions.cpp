#include "process/game_sessions.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "core/build_settings.h"
#include "core/hand_over.h"
#include "process/child_process.h"
#include "process/process_tools.h"

namespace zentaria {

struct GameSessions::Shared {
  explicit Shared(Callback callback) : onLastEnded(std::move(callback)) {}

  // Waits for `game`, removes it from the list and, when the list is empty, calls back.
  void watch(ChildProcess game) {
    const long id = game.id();
    (void)game.wait();  // its exit status is of no interest
    const bool last = [&] {
      auto running = cmds.lock();
      return remove(*running, id) && running->empty();
    }();
    if (last && onLastEnded) onLastEnded();
  }

  // Takes `id` out of `running`; whether it was there.
  static bool remove(std::vector<long>& running, long id) {
    const auto it = std::find(running.begin(), running.end(), id);
    if (it == running.end()) return false;
    running.erase(it);
    return true;
  }

  const Callback onLastEnded;
  HandOver<std::vector<long>> cmds;
};

GameSessions::GameSessions(Callback onLastEnded)
    : GameSessions(std::move(onLastEnded), "./Zentar.exe", std::string(build::launchToken)) {}

GameSessions::GameSessions(Callback onLastEnded, std::string program, std::string token, ThreadStarter starter)
    : shared_(std::make_shared<Shared>(std::move(onLastEnded))),
      program_(std::move(program)),
      token_(std::move(token)),
      starter_(std::move(starter)) {}

Status GameSessions::start() {
  ChildOptions options;
  options.workingDirectory = ".";
  auto game = ChildProcess::start(program_, {token_}, options);
  if (!game) return std::unexpected(game.error());
  const long id = game->id();
  {
    // Recorded before its watcher runs, so a game that ends at once is removed after it was added.
    shared_->cmds.lock()->push_back(id);
  }
  try {
    std::function<void()> watcher = [shared = shared_, game = std::make_shared<ChildProcess>(std::move(*game))] {
      shared->watch(std::move(*game));
    };
    startThread(starter_, std::move(watcher)).detach();
  } catch (const std::system_error& e) {
    // Without a watcher the game cannot be tracked; it keeps running, unlisted. Its own entry is
    // taken out, whatever was recorded after it meanwhile.
    Shared::remove(*shared_->cmds.lock(), id);
    return fail(std::string("exit watcher: ") + e.what());
  }
  return {};
}

std::vector<long> GameSessions::running() const { return *shared_->cmds.lock(); }

Result<PlayResult> play(GameSessions& sessions) {
  const auto count = countGameProcesses("Zentar.exe");
  if (!count) return fail("Oyun durumu kontrol edilemedi: " + count.error().message);
  if (*count >= instanceLimit) return PlayResult::LimitReached;
  if (Status started = sessions.start(); !started) return fail("Oyun başlatılamadı: " + started.error().message);
  return PlayResult::Started;
}

}  // namespace zentaria
