#pragma once

class QLabel;
class QString;
class QWidget;

namespace zentaria::gui {

// What a screen reader is told, so that a player who hears the launcher learns what one who sees
// it reads. Every function here is for the GUI thread only.

// Makes `label` a live status line: a screen reader hears `prefix` (what a sighted player reads
// beside it; may be empty) and its text each time setAnnouncedText changes it. The label is
// presented as a notification, the role screen readers speak when one appears, and a change
// shows it anew. Call before the label is first shown.
void makeLiveStatus(QLabel& label, const QString& prefix);

// How soon a change of a live status line is spoken.
enum class Pace {
  Now,    // at once: a failure, an end, a state the player waits for
  Paced,  // one of a stream (a sync's file names): the first at once, then at most one every
          // two seconds, and the newest text is always spoken last
};

// Sets `label`'s text and tells screen readers that it changed; a live status line's change is
// spoken at `pace`.
void setAnnouncedText(QLabel& label, const QString& text, Pace pace = Pace::Now);

// Makes `panel` a dialog (an alert when `alert`) named `title` for screen readers, so that focus
// moving into it is heard with its title and its message. Call before the panel is first shown.
void makeDialog(QWidget& panel, const QString& title, bool alert);

}  // namespace zentaria::gui
