#pragma once

class QLabel;
class QString;

namespace zentaria::gui {

// Sets `label`'s text and tells screen readers that it changed (its accessible name is its text),
// as a status line should be heard when it changes, not only when it is read. GUI thread only.
void setAnnouncedText(QLabel& label, const QString& text);

}  // namespace zentaria::gui
