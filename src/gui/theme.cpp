/*
 * Holds the application's font family and applies the shared colours to labels and progress bars.
 * install() settles the family that font() reads, so fonts made before it may use the fallback
 * name.
 */
#include "gui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>

#include "gui/gui_thread.h"

// Qt's resource initialiser must be named outside any namespace.
static void initialiseAssets() { Q_INIT_RESOURCE(zentaria_assets); }

namespace zentaria::gui::theme {
namespace {

QString& family() {
  static QString name = "DejaVu Sans";
  return name;
}

}  // namespace

void install() {
  expectGuiThread();
  // Registers the resources first, as the ":/fonts" paths below cannot be opened until then.
  initialiseAssets();
  const int regular = QFontDatabase::addApplicationFont(":/fonts/DejaVuSans.ttf");
  QFontDatabase::addApplicationFont(":/fonts/DejaVuSans-Bold.ttf");
  // addApplicationFont() returns -1 on failure; the family then keeps its initial name.
  if (regular >= 0 && !QFontDatabase::applicationFontFamilies(regular).isEmpty()) {
    family() = QFontDatabase::applicationFontFamilies(regular).front();
  }
  QApplication::setFont(font(textSize));
}

QFont font(int pixelSize, bool bold) {
  QFont f(family());
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

void setTextColour(QLabel& label, const QColor& colour) {
  // Changes a copy of the label's palette, so its other colours stay as they were.
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, colour);
  label.setPalette(palette);
  label.update();
}

void styleProgressBar(QProgressBar& bar) {
  bar.setAlignment(Qt::AlignCenter);
  // name() writes a colour as hex, so progressBorder (90, 106, 122) becomes #5a6a7a in place of
  // %1.
  bar.setStyleSheet(QString("QProgressBar { border: 1px solid %1; border-radius: 3px; background-color: %2;"
                            " color: white; text-align: center; }"
                            " QProgressBar::chunk { background-color: %3; }")
                        .arg(progressBorder.name(), progressGroove.name(), progressChunk.name()));
}

}  // namespace zentaria::gui::theme
