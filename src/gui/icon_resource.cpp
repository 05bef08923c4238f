#include "gui/icon_resource.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <utility>

#include "gui/gui_thread.h"
#include "gui/image_format.h"

namespace zentaria::gui {

std::optional<IconResource> loadIconResource() {
  for (const char* name : {"icon.png", "icon.ico"}) {
    QFile file(name);
    if (file.open(QIODevice::ReadOnly)) {
      QByteArray bytes = file.read(maxIconFileSize + 1);
      if (file.error() == QFileDevice::NoError && bytes.size() <= maxIconFileSize) {
        return IconResource{name, std::move(bytes)};
      }
    }
  }
  return std::nullopt;
}

QIcon toIcon(const IconResource& resource) {
  expectGuiThread();
  // The application and both windows take the same icon, so the last one decoded is kept (never
  // destroyed: pixmaps may not outlive the application object, and the program ends without
  // running destructors).
  static auto* const last = new std::pair<QByteArray, QIcon>;
  if (!last->second.isNull() && last->first == resource.bytes) return last->second;
  QBuffer buffer;
  buffer.setData(resource.bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  recogniseBySignature(reader);
  QIcon icon;
  for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
    icon.addPixmap(QPixmap::fromImage(image));
    if (!reader.jumpToNextImage()) break;
  }
  *last = {resource.bytes, icon};
  return icon;
}

}  // namespace zentaria::gui
