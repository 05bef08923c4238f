#include "gui/window_dispatch.h"

#include "gui/gui_thread.h"

namespace zentaria::gui {

WindowDispatch::WindowDispatch() : worker_([this] { run(); }) {}

WindowDispatch::~WindowDispatch() {
  Handlers dropped;
  // From now on nothing is queued, and nothing queued runs; the dropped handlers are destroyed
  // outside the lock.
  handlers_.stop([&](Handlers& queued) { dropped.swap(queued); });
  if (onGuiThread()) runPostedWorkUntil([this] { return finished_.load(); });
  worker_.join();
}

void WindowDispatch::dispatch(std::function<void()> handler) {
  auto queued = handlers_.lock();
  if (queued.stopped()) return;
  queued->push_back(std::move(handler));
  queued.wake();
}

void WindowDispatch::run() {
  for (;;) {
    std::function<void()> handler;
    {
      auto queued = handlers_.lock();
      queued.wait([](const Handlers& waiting) { return !waiting.empty(); });
      if (queued.stopped()) break;
      handler = std::move(queued->front());
      queued->pop_front();
    }
    handler();
  }
  finished_.store(true);
  wakeGuiThread();
}

}  // namespace zentaria::gui
