#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/worker_threads.h"

namespace zentaria {

// At most this many game clients run on the machine at once; a new one is refused at this count.
inline constexpr int instanceLimit = 2;

// The games this launcher started and that have not ended yet (`cmds`, in start order), each with
// an exit watcher. The list is guarded by one lock; every member may be called from any thread.
// Watchers hold the shared state, so they may outlive this object (a game may outlive the
// launcher too).
class GameSessions {
 public:
  using Callback = std::function<void()>;

  // `onLastEnded` runs on an exit watcher's thread, after the lock is released, whenever a game
  // ends and the list becomes empty (the launcher quits then). `program` is started with `token`
  // as its one argument; the defaults are the game client and the build's launch token. Exit
  // watchers are started by `starter` (see ThreadStarter).
  explicit GameSessions(Callback onLastEnded);
  GameSessions(Callback onLastEnded, std::string program, std::string token, ThreadStarter starter = {});
  GameSessions(const GameSessions&) = delete;
  GameSessions& operator=(const GameSessions&) = delete;

  // Starts the game in the working directory (".") with the token as its only argument, standard
  // streams on the null device, the environment inherited and its window shown; does not wait.
  // Records it and starts its exit watcher. Fails with the system's message, leaving the list as
  // it was: a game whose watcher cannot start is taken out again, by its own id, whatever other
  // start recorded a game meanwhile (it keeps running, untracked).
  [[nodiscard]] Status start();

  // The process ids of the games in the list, in start order.
  std::vector<long> running() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::string program_;
  std::string token_;
  ThreadStarter starter_;
};

enum class PlayResult { Started, LimitReached };

// The play button's work: counts the running "Zentar.exe" processes, refuses at instanceLimit,
// otherwise starts a game. Fails with the status text to show: "Oyun durumu kontrol edilemedi: "
// or "Oyun başlatılamadı: " followed by the cause. Blocks while the listing runs.
[[nodiscard]] Result<PlayResult> play(GameSessions& sessions);

}  // namespace zentaria
