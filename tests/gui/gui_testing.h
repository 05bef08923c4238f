#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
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

// What a screen reader is told of `widget` beyond its name: its description, and the names of
// the widgets that label it.
struct Told {
  QString description;
  QStringList labelledBy;
  bool operator==(const Told&) const = default;
};
inline Told told(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  if (face == nullptr) return {};
  Told result{face->text(QAccessible::Description), {}};
  for (const auto& [label, relation] : face->relations(QAccessible::Label)) {
    result.labelledBy.append(label->text(QAccessible::Name));
  }
  return result;
}

inline void PrintTo(const Told& told, std::ostream* out) {
  *out << "description \"" << told.description.toStdString() << "\", labelled by \""
       << told.labelledBy.join("\", \"").toStdString() << "\"";
}

// A popup's panel (in `popup`) is told as titled `title` and described by `message`, and so is the
// button `focused` (its object name) that has the focus; the message shown is labelled by the
// title, so that it is not read again as a label of its own.
inline void expectPopupToldWhole(QWidget* popup, QAccessible::Role role, const QString& title, const QString& message,
                                 const char* focused) {
  auto* panel = popup->findChild<QWidget*>("panel");
  auto* button = popup->findChild<QWidget*>(focused);
  ASSERT_TRUE(panel && button);
  EXPECT_TRUE(button->hasFocus());
  EXPECT_EQ(accessible(panel), std::make_pair(role, title));
  const struct {
    QWidget* widget;
    Told told;
  } cases[] = {
      {panel, {message, {}}},
      {popup->findChild<QWidget*>("message"), {"", {title}}},
      {button, {message, {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(told(c.widget), c.told) << c.widget->objectName().toStdString();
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
