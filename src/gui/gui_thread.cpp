#include "gui/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <mutex>
#include <vector>

namespace zentaria::gui {
namespace {

std::mutex hooksMutex;
std::vector<std::function<void()>> hooks;
std::atomic<bool> quitCalled{false};

}  // namespace

bool onGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void post(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void quit() {
  if (quitCalled.exchange(true)) return;
  std::vector<std::function<void()>> toRun;
  {
    const std::lock_guard lock(hooksMutex);
    toRun.swap(hooks);
  }
  for (auto& hook : toRun) hook();
  post([] { QCoreApplication::quit(); });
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
