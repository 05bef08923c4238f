#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zentaria::gui {

// The event dispatch of one window: a worker thread that runs the window's button handlers and
// its close intercept one at a time, in the order they arrived. A handler may block (a listing
// tool, the monitor's set-up) while the GUI thread goes on drawing; input that arrives meanwhile
// waits its turn. Handlers reach widgets only through gui::post and gui::call.
class WindowDispatch {
 public:
  WindowDispatch();
  // Lets the running handler finish, drops the queued ones and joins the worker.
  ~WindowDispatch();
  WindowDispatch(const WindowDispatch&) = delete;
  WindowDispatch& operator=(const WindowDispatch&) = delete;

  // Queues `handler`. Any thread.
  void dispatch(std::function<void()> handler);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace zentaria::gui
