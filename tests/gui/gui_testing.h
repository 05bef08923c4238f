#pragma once

#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// The WCAG contrast ratio of two colours (1 to 21).
inline double contrast(QRgb a, QRgb b) {
  const auto luminance = [](QRgb c) {
    const auto channel = [](int value) {
      const double s = value / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
  };
  const double first = luminance(a);
  const double second = luminance(b);
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// What is behind `label` in `window` and how its text reads there: the label's area drawn with
// the text and with the text transparent, the strongest pixel of the text measured against the
// same pixel without it (0 when no text is drawn), and the colour behind its top left corner.
struct TextOverBackground {
  double contrast = 0;
  QColor behind;
};
inline TextOverBackground textOverBackground(QWidget& window, QLabel& label) {
  QCoreApplication::processEvents();
  const QRect area(label.mapTo(&window, QPoint()), label.size());
  const QPalette kept = label.palette();
  const QImage text = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
  QPalette clear = kept;
  clear.setColor(QPalette::WindowText, Qt::transparent);
  label.setPalette(clear);
  const QImage plain = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
  label.setPalette(kept);
  TextOverBackground seen{0, plain.pixelColor(0, 0)};
  for (int y = 0; y < text.height() && y < plain.height(); ++y) {
    for (int x = 0; x < text.width() && x < plain.width(); ++x) {
      if (text.pixel(x, y) != plain.pixel(x, y)) {
        seen.contrast = std::max(seen.contrast, contrast(text.pixel(x, y), plain.pixel(x, y)));
      }
    }
  }
  return seen;
}

// The backgrounds a window's texts must read over: a dark picture of the artwork's kind (a
// colour of its sky, not the theme's backdrop), no main.png at all, and one that cannot be
// decoded: main.png's content (none for none) and the colour the texts stand over, the picture's
// own or else the theme's backdrop.
struct Backdrop {
  const char* name;
  std::optional<std::string> picture;
  QColor behind;
};
inline std::vector<Backdrop> backdrops(const QColor& themeBackdrop) {
  const QColor sky(12, 18, 44);
  QImage artwork(700, 500, QImage::Format_RGB32);
  artwork.fill(sky);
  return {{"dark artwork", encodedImage(artwork, "PNG"), sky},
          {"no main.png", std::nullopt, themeBackdrop},
          {"undecodable main.png", std::string("\x89PNG\r\n\x1a\n but no more"), themeBackdrop}};
}

// Each test starts with the application not quitting.
class GuiTest : public testing::Test {
 protected:
  GuiTest() { gui::resetQuitForTesting(); }
};

}  // namespace zentaria::test
