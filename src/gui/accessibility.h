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

// Makes `panel` a dialog (an alert when `alert`) named by `title`'s text and described by
// `message`'s for screen readers, so that focus moving into it is heard with its title and its
// message. The message is also the description of `focusTarget`, the widget that takes the focus
// as the panel appears: a reader that tells only the names of what holds the focused widget, and
// that widget itself, still speaks it. `message` is tied to `title` (the title labels it), so a
// reader that reads the labels under a dialog does not speak it a second time as a loose label.
// Call before the panel is first shown, with `title`, `message` and `focusTarget` inside it.
void makeDialog(QWidget& panel, QLabel& title, QLabel& message, QWidget& focusTarget, bool alert);

}  // namespace zentaria::gui
