#include "gui/window_dispatch.h"

#include "gui/gui_thread.h"

namespace zentaria::gui {

WindowDispatch::WindowDispatch() : worker_([this](const std::stop_token& stop) { run(stop); }) {}

WindowDispatch::~WindowDispatch() {
  worker_.request_stop();  // from now on nothing is queued, and nothing queued runs
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(mutex_);
    dropped.swap(queue_);
  }
  if (onGuiThread()) runPostedWorkUntil([this] { return finished_.load(); });
  worker_.join();
}

void WindowDispatch::dispatch(std::function<void()> handler) {
  {
    const std::lock_guard lock(mutex_);
    if (worker_.get_stop_token().stop_requested()) return;
    queue_.push_back(std::move(handler));
  }
  wake_.notify_one();
}

void WindowDispatch::run(const std::stop_token& stop) {
  for (;;) {
    std::function<void()> handler;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); }) || stop.stop_requested()) break;
      handler = std::move(queue_.front());
      queue_.pop_front();
    }
    handler();
  }
  finished_.store(true);
  wakeGuiThread();
}

}  // namespace zentaria::gui
