#pragma once

#include <QImageReader>

namespace zentaria::gui {

// Names the format of the image that `reader` is about to read from its device (open for
// reading), by the content's first bytes: PNG and ICO, the formats the launcher ships, by their
// signatures. Anything else is left for the toolkit to recognise, which it does by loading every
// image plugin it has and asking each, costing more at start than decoding the picture.
void recogniseBySignature(QImageReader& reader);

}  // namespace zentaria::gui
