#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

#include "core/hand_over.h"

namespace zentaria::gui {

// The event dispatch of one window: a worker thread that runs the window's button handlers and
// its close intercept one at a time, in the order they arrived. A handler may block (a listing
// tool, the monitor's set-up) while the GUI thread goes on drawing; input that arrives meanwhile
// waits its turn. Handlers reach widgets only through gui::post and gui::call.
class WindowDispatch {
 public:
  WindowDispatch();
  // Drops the queued handlers, lets the running one finish and joins the worker. On the GUI
  // thread it goes on running posted work meanwhile, so a handler waiting in call() finishes
  // instead of waiting for the GUI thread for ever.
  ~WindowDispatch();
  WindowDispatch(const WindowDispatch&) = delete;
  WindowDispatch& operator=(const WindowDispatch&) = delete;

  // Queues `handler`. Any thread. Dropped once the dispatch is being destroyed.
  void dispatch(std::function<void()> handler);

 private:
  void run();

  using Handlers = std::deque<std::function<void()>>;
  HandOver<Handlers> handlers_;        // stopped: nothing more is queued or run
  std::atomic<bool> finished_{false};  // the worker has left run()
  std::thread worker_;                 // last: it starts after what it uses
};

}  // namespace zentaria::gui
