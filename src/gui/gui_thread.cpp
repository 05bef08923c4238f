#include "gui/gui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace zentaria::gui {
namespace {

std::atomic<bool> quitCalled{false};
std::atomic<bool> loopEnded{false};

// The work queued for the GUI thread. It is handed over under a mutex of our own, and Qt only
// wakes the GUI thread to drain it: that keeps the order of posts, and makes the hand-over
// visible to ThreadSanitizer, which cannot see the locks inside Qt's own event queue.
class GuiQueue final : public QObject {
 public:
  // Queues `work` unless the event loop has ended; false when it was dropped.
  bool push(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    {
      const std::lock_guard lock(mutex_);
      if (loopEnded.load()) return false;
      if (!watching_) {
        // Once the event loop has ended, nothing queued would ever run: drop it, so that no
        // caller waits for it.
        QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] { endOfLoop(); }, Qt::DirectConnection);
        watching_ = true;
      }
      queue_.push_back(std::move(work));
    }
    changed_.notify_all();
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    return true;
  }

  // Runs the work queued so far, in order; what it queues itself waits for its own wake, so that
  // work queued after a piece that ends the event loop is left to the loop's end. GUI thread.
  void runQueued() {
    std::deque<std::function<void()>> batch;
    {
      const std::lock_guard lock(mutex_);
      batch.swap(queue_);
    }
    for (auto& work : batch) work();
  }

  void runUntil(const std::function<bool()>& done) {
    for (;;) {
      runQueued();
      std::unique_lock lock(mutex_);
      if (done()) return;
      changed_.wait(lock, [this] { return !queue_.empty() || std::exchange(woken_, false); });
    }
  }

  void wake() {
    {
      const std::lock_guard lock(mutex_);
      woken_ = true;
    }
    changed_.notify_all();
  }

  void reset() {
    const std::lock_guard lock(mutex_);
    loopEnded.store(false);
  }

 protected:
  // Called on the GUI thread for each wake; the event itself is not looked at.
  void customEvent(QEvent*) override { runQueued(); }

 private:
  void endOfLoop() {
    std::deque<std::function<void()>> dropped;
    {
      const std::lock_guard lock(mutex_);
      loopEnded.store(true);
      dropped.swap(queue_);
    }
    changed_.notify_all();
  }  // the dropped work is destroyed here, outside the lock

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool woken_ = false;
  bool watching_ = false;
};

// Made before main() runs, on the main thread, which is the GUI thread, so no other thread ever
// creates or first publishes it; and never destroyed, since background threads may post until
// the very end of the process.
GuiQueue* const guiQueue = new GuiQueue;

std::mutex hooksMutex;
std::vector<std::function<void()>> hooks;

// Marks the quit and runs the hooks; false when an earlier quit did it already.
bool beginQuit() {
  if (quitCalled.exchange(true)) return false;
  std::vector<std::function<void()>> toRun;
  {
    const std::lock_guard lock(hooksMutex);
    toRun.swap(hooks);
  }
  for (auto& hook : toRun) hook();
  return true;
}

// exit(), not quit(): Qt's quit() first asks every window to close, and the updater window
// refuses (its close intercept is for the player's own close), so the application would stay.
void endEventLoop() {
  guiQueue->push([] { QCoreApplication::exit(0); });
}

}  // namespace

bool onGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

bool acceptingWork() { return QCoreApplication::instance() != nullptr && !quitCalled.load() && !loopEnded.load(); }

void post(std::function<void()> work) {
  if (quitCalled.load()) return;
  guiQueue->push(std::move(work));
}

void runPostedWorkUntil(const std::function<bool()>& done) { guiQueue->runUntil(done); }

void wakeGuiThread() { guiQueue->wake(); }

void quit() {
  if (beginQuit()) endEventLoop();
}

void quitAfter(const std::function<void()>& beforeEnd) {
  if (!beginQuit()) return;
  beforeEnd();
  endEventLoop();
}

bool quitting() { return quitCalled.load(); }

void resetQuitForTesting() {
  {
    const std::lock_guard lock(hooksMutex);
    hooks.clear();
    quitCalled.store(false);
  }
  guiQueue->reset();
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
