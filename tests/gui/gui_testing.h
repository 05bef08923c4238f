#pragma once

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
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

// `image` encoded in `format` ("PNG", "JPEG", "ICO", ...), as a file's bytes; empty when the
// toolkit cannot write that format.
inline std::optional<std::string> encodedImage(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) return std::nullopt;
  return bytes.toStdString();
}

// Each test starts with the application not quitting.
class GuiTest : public testing::Test {
 protected:
  GuiTest() { gui::resetQuitForTesting(); }
};

}  // namespace zentaria::test
