#pragma once

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace zentaria::gui {

// Whether the caller runs on the GUI thread (the application object's thread).
bool onGuiThread();

// Queues `work` to run on the GUI thread, after what is already queued. Any thread. Work posted
// when there is no application object, or after it has quit, is dropped.
void post(std::function<void()> work);

// Runs `work` on the GUI thread and returns its result, waiting for it; runs it at once when
// called on the GUI thread. Never call it while the GUI thread waits for the caller.
template <class Work>
auto call(Work work) -> decltype(work()) {
  using Value = decltype(work());
  if (onGuiThread()) return work();
  auto task = std::make_shared<std::packaged_task<Value()>>(std::move(work));
  std::future<Value> result = task->get_future();
  post([task] { (*task)(); });
  return result.get();
}

// Quits the application: runs the quit hooks once, on the calling thread, then posts the end of
// the event loop. No window is asked to close, so no close intercept runs. Later calls do nothing.
// Any thread.
void quit();

// Whether quit() has been called.
bool quitting();

// Forgets an earlier quit and its hooks, so that one test process can open and quit the windows
// many times. Tests only.
void resetQuitForTesting();

// Adds work to run at the first quit (cancelling a transfer in flight, say). Any thread. A hook
// added after the quit runs at once.
void onQuit(std::function<void()> hook);

}  // namespace zentaria::gui
