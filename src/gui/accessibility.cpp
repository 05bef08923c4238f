#include "gui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "gui/gui_thread.h"

namespace zentaria::gui {
namespace {

// Set on a widget whose role for screen readers is its own (a QAccessible::Role), and on a live
// status line, the words spoken before its text.
constexpr char roleProperty[] = "zentariaAccessibleRole";
constexpr char prefixProperty[] = "zentariaAccessiblePrefix";

// A child of a widget that a label names: the label, for as long as it lives.
class LabelledBy final : public QObject {
 public:
  LabelledBy(QWidget& widget, QWidget& label) : QObject(&widget), label_(&label) { setObjectName("labelledBy"); }
  QWidget* label() const { return label_; }

 private:
  QPointer<QWidget> label_;
};

constexpr int pacedInterval = 2000;  // ms between two paced announcements

// A widget with the role given by roleProperty; a label's name is its prefix and its text.
class RoledWidget final : public QAccessibleWidget {
 public:
  RoledWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      if (const auto* label = qobject_cast<const QLabel*>(widget())) {
        return widget()->property(prefixProperty).toString() + label->text();
      }
    }
    return QAccessibleWidget::text(kind);
  }

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found = QAccessibleWidget::relations(match);
    if (match & QAccessible::Label) {
      const auto* by = widget()->findChild<LabelledBy*>("labelledBy", Qt::FindDirectChildrenOnly);
      if (QWidget* label = by ? by->label() : nullptr) {
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label)) {
          found.append({face, QAccessible::Label});
        }
      }
    }
    return found;
  }
};

QAccessibleInterface* roledInterface(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  const QVariant role = widget->property(roleProperty);
  if (!role.isValid()) return nullptr;
  return new RoledWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

void giveRole(QWidget& widget, QAccessible::Role role) {
  static const bool installed = [] {
    QAccessible::installFactory(roledInterface);
    return true;
  }();
  (void)installed;
  widget.setProperty(roleProperty, static_cast<int>(role));
  // With a screen reader running, the widget's interface may have been made already (a label
  // tells of its first text as it is constructed); unless it is one of these, it is dropped, and
  // the next is made here.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
      made && (made->role() != role || dynamic_cast<RoledWidget*>(made) == nullptr)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

// The pacing of one live status line's announcements, a child of the label.
class LiveStatus final : public QObject {
 public:
  explicit LiveStatus(QLabel& label) : QObject(&label), label_(label) {
    setObjectName("liveStatus");
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, [this] { announce(); });
  }

  void changed(Pace pace) {
    if (pace == Pace::Now || !spoken_.isValid() || spoken_.elapsed() >= pacedInterval) {
      announce();
    } else if (!pending_.isActive()) {
      pending_.start(static_cast<int>(pacedInterval - spoken_.elapsed()));  // then the newest text
    }
  }

 private:
  // A notification that appears is what screen readers speak.
  void announce() {
    pending_.stop();
    spoken_.start();
    QAccessibleEvent shown(&label_, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  }

  QLabel& label_;
  QElapsedTimer spoken_;
  QTimer pending_;
};

}  // namespace

void makeLiveStatus(QLabel& label, const QString& prefix) {
  expectGuiThread();
  giveRole(label, QAccessible::Notification);
  label.setProperty(prefixProperty, prefix);
  new LiveStatus(label);
}

void setAnnouncedText(QLabel& label, const QString& text, Pace pace) {
  expectGuiThread();
  if (label.text() == text) return;
  label.setText(text);
  QAccessibleEvent changed(&label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
  // Only makeLiveStatus gives a label a child of that name.
  if (auto* live = label.findChild<QObject*>("liveStatus", Qt::FindDirectChildrenOnly)) {
    static_cast<LiveStatus*>(live)->changed(pace);
  }
}

void makeDialog(QWidget& panel, QLabel& title, QLabel& message, QWidget& focusTarget, bool alert) {
  expectGuiThread();
  giveRole(panel, alert ? QAccessible::AlertMessage : QAccessible::Dialog);
  panel.setAccessibleName(title.text());
  panel.setAccessibleDescription(message.text());
  focusTarget.setAccessibleDescription(message.text());
  new LabelledBy(message, title);
  giveRole(message, QAccessible::StaticText);
}

}  // namespace zentaria::gui
