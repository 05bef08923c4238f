#include "gui/background.h"

#include <QPainter>

namespace zentaria::gui {

Background::Background(const QString& file, QWidget* parent) : QWidget(parent), picture_(file) { setObjectName("bg"); }

void Background::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), picture_);
}

}  // namespace zentaria::gui
