#include "gui/image_format.h"

#include <QIODevice>

namespace zentaria::gui {

void recogniseBySignature(QImageReader& reader) {
  const QByteArray head = reader.device()->peek(8);
  QByteArray format;
  if (head == "\x89PNG\r\n\x1a\n") {
    format = "png";
  } else if (head.startsWith(QByteArray("\0\0\1\0", 4))) {
    format = "ico";
  } else {
    return;
  }
  reader.setFormat(format);
  reader.setAutoDetectImageFormat(false);  // what the signature names, without asking the plugins
}

}  // namespace zentaria::gui
