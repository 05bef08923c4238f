#include "gui/window_dispatch.h"

#include "gui/gui_thread.h"

namespace zentaria::gui {

WindowDispatch::WindowDispatch() : worker_([this] { run(); }) {}

WindowDispatch::~WindowDispatch() {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;  // from now on nothing is queued, and nothing queued runs
    dropped.swap(queue_);
  }
  wake_.notify_all();
  if (onGuiThread()) runPostedWorkUntil([this] { return finished_.load(); });
  worker_.join();
}

void WindowDispatch::dispatch(std::function<void()> handler) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(handler));
  }
  wake_.notify_one();
}

void WindowDispatch::run() {
  for (;;) {
    std::function<void()> handler;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      handler = std::move(queue_.front());
      queue_.pop_front();
    }
    handler();
  }
  finished_.store(true);
  wakeGuiThread();
}

}  // namespace zentaria::gui
