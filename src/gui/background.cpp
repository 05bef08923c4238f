#include "gui/background.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "gui/image_format.h"

namespace zentaria::gui {

Background::Background(const QString& file, QWidget* parent) : QWidget(parent) {
  setObjectName("bg");
  QFile picture(file);
  if (!picture.open(QIODevice::ReadOnly)) return;
  QImageReader reader(&picture);
  recogniseBySignature(reader);
  picture_ = QPixmap::fromImage(reader.read());
}

void Background::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), picture_);
}

}  // namespace zentaria::gui
