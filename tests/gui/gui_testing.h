#pragma once

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <functional>

#include "gui/gui_thread.h"

namespace zentaria::test {

// Runs the event loop until `condition` holds or `limit` has passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

// Each test starts with the application not quitting.
class GuiTest : public testing::Test {
 protected:
  GuiTest() { gui::resetQuitForTesting(); }
};

}  // namespace zentaria::test
