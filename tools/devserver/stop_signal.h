#pragma once

#include <memory>

namespace zentaria {

// SIGINT or SIGTERM, taken by one waiting call rather than by a handler on whichever thread the
// signal lands on. Construct it in the main thread before any other thread starts: from then on
// the two signals no longer end the process (for the rest of its life), and on POSIX systems
// every thread started later inherits their block, so that only wait() takes them. (A handler run on a server thread
// would serve as well, except under ThreadSanitizer, which defers a signal until the thread that took it makes its next
// library call; one blocked in accept() makes none, and the stop is lost.)
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Blocks the calling thread until SIGINT or SIGTERM comes (or came since the construction) and
  // returns it. Call it from one thread only.
  int wait();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zentaria
