#include "gui/icon_resource.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace zentaria::gui {

std::optional<IconResource> loadIconResource() {
  for (const char* name : {"icon.png", "icon.ico"}) {
    QFile file(name);
    if (file.open(QIODevice::ReadOnly)) {
      QByteArray bytes = file.readAll();
      if (file.error() == QFileDevice::NoError) return IconResource{name, std::move(bytes)};
    }
  }
  return std::nullopt;
}

QIcon toIcon(const IconResource& resource) {
  QBuffer buffer;
  buffer.setData(resource.bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);  // no format given: recognised by content
  QIcon icon;
  for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
    icon.addPixmap(QPixmap::fromImage(image));
    if (!reader.jumpToNextImage()) break;
  }
  return icon;
}

}  // namespace zentaria::gui
