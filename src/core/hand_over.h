#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace zentaria {

// State that threads share and hand each other: a `State` under one mutex, one condition variable
// that a change wakes, and the stop rule of every worker of the launcher: a flag set under that
// mutex, which wakes every waiter and ends every wait (no stop tokens: the Windows toolchain's can
// wait for ever on a stop callback being removed). The state is reached only through a Locked
// view, so no access goes without the lock; a view that has let the lock go (unlock()) is not to
// be used until it takes it again (lock()).
//
// Any thread may lock, change, wait and stop. A waiter wakes for a change only when the view
// that made it asked to wake the others (wake()), as they are woken after it lets the lock go.
template <class State>
class HandOver {
 public:
  template <class... Args>
  explicit HandOver(Args&&... args) : state_(std::forward<Args>(args)...) {}
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

  // The state under the lock, held until the view goes (or unlock()).
  class Locked {
   public:
    explicit Locked(HandOver& owner) : owner_(owner), lock_(owner.mutex_) {}
    ~Locked() { release(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    State& operator*() const { return owner_.state_; }
    State* operator->() const { return &owner_.state_; }

    // Whether stop() has been called.
    bool stopped() const { return owner_.stopped_; }

    // Waits until `ready(state)` holds or the hand-over is stopped; whether `ready` holds.
    template <class Ready>
    bool wait(Ready ready) {
      wakeNow();
      owner_.changed_.wait(lock_, [&] { return owner_.stopped_ || ready(owner_.state_); });
      return ready(owner_.state_);
    }

    // The same, giving up at `deadline`.
    template <class Clock, class Duration, class Ready>
    bool waitUntil(const std::chrono::time_point<Clock, Duration>& deadline, Ready ready) {
      wakeNow();
      owner_.changed_.wait_until(lock_, deadline, [&] { return owner_.stopped_ || ready(owner_.state_); });
      return ready(owner_.state_);
    }

    // Wakes every waiter once this view lets the lock go (or waits itself).
    void wake() { wake_ = true; }

    // Lets the lock go for work outside it (the waiters asked to wake are woken); lock() takes it
    // again.
    void unlock() { release(); }
    void lock() { lock_.lock(); }

   private:
    void wakeNow() {
      if (std::exchange(wake_, false)) owner_.changed_.notify_all();
    }
    void release() {
      if (lock_.owns_lock()) lock_.unlock();
      wakeNow();
    }

    HandOver& owner_;
    std::unique_lock<std::mutex> lock_;
    bool wake_ = false;
  };

  Locked lock() { return Locked(*this); }

  // Runs `change(state)` under the lock and wakes every waiter; returns what `change` returns.
  template <class Change>
  decltype(auto) change(Change&& change) {
    Locked locked(*this);
    locked.wake();
    return std::forward<Change>(change)(*locked);
  }

  // From now on every wait ends at once and stopped() is true; every waiter is woken. `last`
  // runs on the state under the same lock (to take what is left, say).
  template <class Last>
  void stop(Last&& last) {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
      std::forward<Last>(last)(state_);
    }
    changed_.notify_all();
  }
  void stop() {
    stop([](State&) {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  State state_;
};

}  // namespace zentaria
