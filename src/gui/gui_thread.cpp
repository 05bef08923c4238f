#include "gui/gui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace zentaria::gui {
namespace {

// The work queued for the GUI thread. It is handed over under a mutex of our own, and Qt only
// wakes the GUI thread to drain it: that keeps the order of posts, and makes the hand-over
// visible to ThreadSanitizer, which cannot see the locks inside Qt's own event queue.
class GuiQueue final : public QObject {
 public:
  void push(std::function<void()> work) {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
  }

 protected:
  // Called on the GUI thread for each wake; the event itself is not looked at.
  void customEvent(QEvent*) override {
    for (;;) {
      std::function<void()> work;
      {
        const std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

// Made before main() runs, on the main thread, which is the GUI thread, so no other thread ever
// creates or first publishes it; and never destroyed, since background threads may post until
// the very end of the process.
GuiQueue* const guiQueue = new GuiQueue;

std::mutex hooksMutex;
std::vector<std::function<void()>> hooks;
std::atomic<bool> quitCalled{false};

}  // namespace

bool onGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void post(std::function<void()> work) {
  if (QCoreApplication::instance() == nullptr) return;
  guiQueue->push(std::move(work));
}

void quit() {
  if (quitCalled.exchange(true)) return;
  std::vector<std::function<void()>> toRun;
  {
    const std::lock_guard lock(hooksMutex);
    toRun.swap(hooks);
  }
  for (auto& hook : toRun) hook();
  // exit(), not quit(): Qt's quit() first asks every window to close, and the updater window
  // refuses (its close intercept is for the player's own close), so the application would stay.
  post([] { QCoreApplication::exit(0); });
}

bool quitting() { return quitCalled.load(); }

void resetQuitForTesting() {
  const std::lock_guard lock(hooksMutex);
  hooks.clear();
  quitCalled.store(false);
}

void onQuit(std::function<void()> hook) {
  {
    const std::lock_guard lock(hooksMutex);
    if (!quitCalled.load()) {
      hooks.push_back(std::move(hook));
      return;
    }
  }
  hook();
}

}  // namespace zentaria::gui
