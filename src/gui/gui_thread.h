#pragma once

#include <cassert>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zentaria::gui {

// Whether the caller runs on the GUI thread (the application object's thread).
bool onGuiThread();

// The thread rules the headers state ("GUI thread only", "any thread but the GUI thread"),
// checked where assertions are live (the sanitizer builds); nothing in an optimised build.
inline void expectGuiThread() { assert(onGuiThread() && "GUI thread only"); }
inline void expectNotGuiThread() { assert(!onGuiThread() && "any thread but the GUI thread"); }

// Whether posted work can still run: there is an application object, quit() has not been called
// and the event loop has not ended. Any thread.
bool acceptingWork();

// Queues `work` to run on the GUI thread, after what is already queued. Any thread. Work posted
// when acceptingWork() is false is dropped: destroyed on the caller's thread, never run. Work
// still queued when the event loop ends is dropped likewise.
void post(std::function<void()> work);

// A display fed faster than anyone can read it (a sync's progress and status line): only its
// newest value is kept, and the GUI thread shows it at most once per frame (about 16 ms), so a
// sync of many small files costs the GUI thread one update per frame rather than one per file.
// A value that arrives when the slot has shown nothing for a frame shows at once, so values
// slower than a frame each show. Order with post() holds: work posted after a value runs after
// it (the value is shown first, however little of its frame has passed), so a sync's final text
// or value is never overwritten by an older one. Copies share one slot; any thread.
class FrameSlot {
 public:
  FrameSlot();

  // Makes `show` the slot's pending value, replacing (destroying unrun) the one still pending.
  // It runs on the GUI thread, or is dropped as post()'s work is.
  void post(std::function<void()> show) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// What call() gives back: the work's value, or nothing when the work did not run; for work that
// returns nothing, whether it ran.
template <class Value>
struct CallOutcomeOf {
  using type = std::optional<Value>;
};
template <>
struct CallOutcomeOf<void> {
  using type = bool;
};
template <class Value>
using CallOutcome = typename CallOutcomeOf<Value>::type;

// Runs `work` on the GUI thread and waits for it; runs it at once when called on the GUI thread.
// Returns without running it, never waiting and never throwing, when the work cannot run: no
// application object, a quit, or an event loop that has ended (queued work that the loop's end
// drops ends the wait too). Never call it while the GUI thread waits for the caller, except
// through runPostedWorkUntil().
template <class Work>
auto call(Work work) -> CallOutcome<decltype(work())> {
  using Value = decltype(work());
  if (!acceptingWork()) return {};
  if (onGuiThread()) {
    if constexpr (std::is_void_v<Value>) {
      work();
      return true;
    } else {
      return work();
    }
  }
  auto task = std::make_shared<std::packaged_task<Value()>>(std::move(work));
  std::future<Value> result = task->get_future();
  post([task] { (*task)(); });
  // A task dropped unrun leaves a broken promise behind, which ends the wait.
  try {
    if constexpr (std::is_void_v<Value>) {
      result.get();
      return true;
    } else {
      return result.get();
    }
  } catch (const std::future_error&) {
    return {};
  }
}

// Runs posted work on the GUI thread, waiting for more, until `done()` holds. For the GUI thread
// when it must wait for a thread that may itself be waiting in call(). `done` is checked after
// each piece of work and whenever wakeGuiThread() is called. GUI thread only.
void runPostedWorkUntil(const std::function<bool()>& done);

// Wakes runPostedWorkUntil() to check its condition again. Any thread.
void wakeGuiThread();

// Quits the application: runs the quit hooks once, on the calling thread, then posts the end of
// the event loop. No window is asked to close, so no close intercept runs. Later calls do nothing.
// Any thread.
void quit();

// The same, with `beforeEnd` run on the calling thread after the hooks and before the end of the
// event loop is posted: the application counts as quitting from the start (later quits do
// nothing), but the process does not end while `beforeEnd` runs.
void quitAfter(const std::function<void()>& beforeEnd);

// Whether quit() has been called.
bool quitting();

// Forgets an earlier quit, its hooks and the end of an event loop, so that one test process can
// open and quit the windows many times. Tests only.
void resetQuitForTesting();

// Adds work to run at the first quit (cancelling a transfer in flight, say). Any thread. A hook
// added after the quit runs at once.
void onQuit(std::function<void()> hook);

}  // namespace zentaria::gui
