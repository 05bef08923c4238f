#include "gui/gui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <vector>

#include "core/hand_over.h"

namespace zentaria::gui {
namespace {

std::atomic<bool> quitCalled{false};
std::atomic<bool> loopEnded{false};

constexpr auto frame = std::chrono::milliseconds(16);

}  // namespace

// A slot's pending value; guarded by the queue's mutex.
struct FrameSlot::State {
  std::function<void()> pending;
  bool listed = false;  // in the queue's list of slots with a pending value
};

namespace {

// The work queued for the GUI thread. It is handed over under a mutex of our own, and Qt only
// wakes the GUI thread to drain it: that keeps the order of posts, and makes the hand-over
// visible to ThreadSanitizer, which cannot see the locks inside Qt's own event queue.
//
// Frame slots with a pending value wait in a list of their own. Everything in the queue was
// posted before every pending value (a post moves the pending values into the queue ahead of
// itself), so a frame shows the values only once the queue is empty.
class GuiQueue final : public QObject {
 public:
  // Queues `work` unless the event loop has ended; false when it was dropped.
  bool push(std::function<void()> work) {
    if (QCoreApplication::instance() == nullptr) return false;
    {
      auto queued = shared_.lock();
      if (loopEnded.load()) return false;
      watchLoopEnd(*queued);
      takePending(*queued, queued->work);
      queued->work.push_back(std::move(work));
      queued.wake();
    }
    QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    return true;
  }

  // Makes `show` the pending value of `slot`; the value it replaces is returned, to be destroyed
  // outside the lock. Nothing happens once the event loop has ended.
  std::function<void()> pushLatest(const std::shared_ptr<FrameSlot::State>& slot, std::function<void()> show) {
    if (QCoreApplication::instance() == nullptr) return show;
    bool requestFrame = false;
    {
      auto queued = shared_.lock();
      if (loopEnded.load()) return show;
      watchLoopEnd(*queued);
      std::swap(slot->pending, show);
      if (!slot->listed) {
        slot->listed = true;
        queued->pendingSlots.push_back(slot);
      }
      requestFrame = !std::exchange(queued->frameRequested, true);
    }
    if (requestFrame) QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    return show;
  }

  // Runs the work queued so far, in order; what it queues itself waits for its own wake, so that
  // work queued after a piece that ends the event loop is left to the loop's end. GUI thread.
  void runQueued() {
    std::deque<std::function<void()>> batch;
    shared_.lock()->work.swap(batch);
    for (auto& work : batch) work();
  }

  void runUntil(const std::function<bool()>& done) {
    for (;;) {
      runQueued();
      auto queued = shared_.lock();
      if (done()) return;
      queued.wait([](Shared& q) { return !q.work.empty() || std::exchange(q.woken, false); });
    }
  }

  void wake() {
    shared_.change([](Shared& q) { q.woken = true; });
  }

  void reset() {
    const auto queued = shared_.lock();
    loopEnded.store(false);
  }

 protected:
  // Called on the GUI thread for each wake and each frame request, which are told apart by the
  // state under our own mutex, not by the event (which ThreadSanitizer would see as shared
  // unguarded with the posting thread).
  void customEvent(QEvent*) override {
    runQueued();
    if (!shared_.lock()->frameRequested) return;
    if (frameTimerPending_) return;
    const auto wait = lastFrame_ + frame - std::chrono::steady_clock::now();
    if (wait <= std::chrono::steady_clock::duration::zero()) {
      runFrame();
      return;
    }
    frameTimerPending_ = true;
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(wait), Qt::PreciseTimer, this, [this] {
      frameTimerPending_ = false;
      runFrame();
    });
  }

 private:
  // Shows the slots' pending values. Work queued before them runs first: when there is any, the
  // values join the queue behind it and run at its wake, so that what a piece of work queued before
  // it ended the event loop is still left to the loop's end. GUI thread.
  void runFrame() {
    std::deque<std::function<void()>> values;
    {
      auto queued = shared_.lock();
      queued->frameRequested = false;
      takePending(*queued, queued->work.empty() ? values : queued->work);
    }
    lastFrame_ = std::chrono::steady_clock::now();
    for (auto& show : values) show();
  }

  // What the posting threads and the GUI thread share.
  struct Shared {
    std::deque<std::function<void()>> work;
    std::vector<std::shared_ptr<FrameSlot::State>> pendingSlots;  // in the order listed
    bool frameRequested = false;
    bool woken = false;
    bool watching = false;
  };

  // Moves every slot's pending value to the end of `into`, in the order the slots were listed.
  static void takePending(Shared& queued, std::deque<std::function<void()>>& into) {
    for (const auto& slot : queued.pendingSlots) {
      into.push_back(std::move(slot->pending));
      slot->listed = false;
    }
    queued.pendingSlots.clear();
  }

  void watchLoopEnd(Shared& queued) {
    if (queued.watching) return;
    // Once the event loop has ended, nothing queued would ever run: drop it, so that no caller
    // waits for it.
    QObject::connect(
        QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { endOfLoop(); },
        Qt::DirectConnection);
    queued.watching = true;
  }

  void endOfLoop() {
    std::deque<std::function<void()>> dropped;
    shared_.change([&](Shared& queued) {
      loopEnded.store(true);
      dropped.swap(queued.work);
      takePending(queued, dropped);
      // The frame event or timer may never come now; the next loop's first value asks again.
      queued.frameRequested = false;
    });
  }  // the dropped work is destroyed here, outside the lock

  HandOver<Shared> shared_;
  // GUI thread only:
  std::chrono::steady_clock::time_point lastFrame_;
  bool frameTimerPending_ = false;
};

// Made before main() runs, on the main thread, which is the GUI thread, so no other thread ever
// creates or first publishes it; and never destroyed, since background threads may post until
// the very end of the process.
GuiQueue* const guiQueue = new GuiQueue;

using Hooks = std::vector<std::function<void()>>;
HandOver<Hooks> hooks;

// Marks the quit and runs the hooks; false when an earlier quit did it already.
bool beginQuit() {
  if (quitCalled.exchange(true)) return false;
  Hooks toRun;
  hooks.lock()->swap(toRun);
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

FrameSlot::FrameSlot() : state_(std::make_shared<State>()) {}

void FrameSlot::post(std::function<void()> show) const {
  if (quitCalled.load()) return;
  // The value replaced, or this one when it is dropped, is destroyed here, outside the lock.
  const std::function<void()> gone = guiQueue->pushLatest(state_, std::move(show));
}

void runPostedWorkUntil(const std::function<bool()>& done) {
  expectGuiThread();
  guiQueue->runUntil(done);
}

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
    auto waiting = hooks.lock();
    waiting->clear();
    quitCalled.store(false);
  }
  guiQueue->reset();
}

void onQuit(std::function<void()> hook) {
  {
    auto waiting = hooks.lock();
    if (!quitCalled.load()) {
      waiting->push_back(std::move(hook));
      return;
    }
  }
  hook();
}

}  // namespace zentaria::gui
