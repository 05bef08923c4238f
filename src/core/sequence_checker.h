#pragma once

#include <atomic>
#include <cassert>
#include <thread>

namespace zentaria {

// A class's rule of which thread may call it, checked where assertions are live (the sanitizer
// builds, whose tests run every such call); nothing is kept or checked in an optimised build.
//
//  - one thread: onOwnThread() is true on the thread of the first call that asks, and on no other;
//  - one at a time: a OneAtATime scope may not begin while another is under way.
//
// Used as `assert(checker.onOwnThread())` and `const OneAtATime scope(checker)`.
class SequenceChecker {
 public:
  // Whether the calling thread is the one that first asked. Any thread.
  bool onOwnThread() {
#ifdef NDEBUG
    return true;
#else
    const std::thread::id me = std::this_thread::get_id();
    std::thread::id none;
    return owner_.compare_exchange_strong(none, me) || none == me;
#endif
  }

  // A call that no other may overlap ("called from one thread at a time").
  class OneAtATime {
   public:
    explicit OneAtATime([[maybe_unused]] SequenceChecker& checker)
#ifndef NDEBUG
        : checker_(checker) {
      [[maybe_unused]] const bool overlapped = checker_.busy_.exchange(true);
      assert(!overlapped && "called from one thread at a time");
    }
    ~OneAtATime() { checker_.busy_.store(false); }
#else
    {
    }
#endif
    OneAtATime(const OneAtATime&) = delete;
    OneAtATime& operator=(const OneAtATime&) = delete;

#ifndef NDEBUG
   private:
    SequenceChecker& checker_;
#endif
  };

 private:
#ifndef NDEBUG
  std::atomic<std::thread::id> owner_{};
  std::atomic<bool> busy_{false};
#endif
};

}  // namespace zentaria
