#include "gui/background.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "core/diagnostic.h"
#include "gui/image_format.h"
#include "gui/theme.h"

namespace zentaria::gui {

Background::Background(const QString& file, QWidget* parent) : QWidget(parent), file_(file) { setObjectName("bg"); }

void Background::resizeEvent(QResizeEvent*) {
  picture_ = QPixmap();
  const QSize shown = size() * devicePixelRatioF();
  QFile picture(file_);
  if (shown.isEmpty() || !picture.open(QIODevice::ReadOnly)) return;
  QImageReader reader(&picture);
  recogniseBySignature(reader);
  // Formats that can decode straight to the size shown (PNG and JPEG among them) never hold the
  // whole picture; for the others the reader scales after decoding.
  reader.setScaledSize(shown);
  const QImage image = reader.read();
  if (image.isNull()) {
    printDiagnosticLine((file_ + ": " + reader.errorString()).toStdString());
    return;
  }
  picture_ = QPixmap::fromImage(image);
}

void Background::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), theme::backdrop);
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), picture_);
}

}  // namespace zentaria::gui
