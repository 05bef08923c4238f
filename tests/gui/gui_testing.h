#pragma once

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <utility>

#include "gui/gui_thread.h"

namespace zentaria::test {

// Runs the event loop until `condition` holds or `limit` has passed; whether it holds.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

// What a screen reader is told of `widget`: its role and its name.
inline std::pair<QAccessible::Role, QString> accessible(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  if (face == nullptr) return {QAccessible::NoRole, QString()};
  return {face->role(), face->text(QAccessible::Name)};
}

// Each test starts with the application not quitting.
class GuiTest : public testing::Test {
 protected:
  GuiTest() { gui::resetQuitForTesting(); }
};

}  // namespace zentaria::test
