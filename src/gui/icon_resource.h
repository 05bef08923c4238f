#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <optional>

namespace zentaria::gui {

// An image file's whole content and its base name, not yet decoded.
struct IconResource {
  QString name;
  QByteArray bytes;
};

// The most an icon file may hold; an icon of every size the system asks for is well under 1 MiB.
inline constexpr qint64 maxIconFileSize = 16 << 20;

// The application icon from the working directory: icon.png, or icon.ico when icon.png cannot
// be read or is larger than maxIconFileSize; none when neither can. The content is not checked:
// a file that is not an image still counts as loaded.
std::optional<IconResource> loadIconResource();

// The icon decoded from the resource by its content (PNG or ICO, whatever its name); a null
// icon when it is no image. GUI thread only; the same content is decoded once.
QIcon toIcon(const IconResource& resource);

}  // namespace zentaria::gui
