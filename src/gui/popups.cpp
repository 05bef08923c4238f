#include "gui/popups.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/accessibility.h"
#include "gui/gui_thread.h"
#include "gui/keyboard.h"
#include "gui/theme.h"

namespace zentaria::gui {
namespace {

// A layer over a window's whole content that takes its input while shown, holding a centred
// panel. The window's "content" widget is disabled meanwhile, so neither the mouse nor the
// keyboard reaches what lies below.
class Overlay final : public QWidget {
 public:
  // The panel is a dialog for screen readers (an alert when `alert`). `escapeDismisses`: Escape
  // hides it as its own button would.
  Overlay(QWidget* window, const QString& objectName, QSize preferred, bool alert, bool escapeDismisses = false)
      : QWidget(window), window_(window), preferred_(preferred), alert_(alert), escapeDismisses_(escapeDismisses) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    panel_ = new QFrame(this);
    panel_->setObjectName("panel");
    panel_->setFrameShape(QFrame::StyledPanel);
    panel_->setAutoFillBackground(true);
    layout_ = new QVBoxLayout(panel_);
    layout_->setSpacing(theme::spacing);
    window->installEventFilter(this);
  }

  QVBoxLayout* panelLayout() { return layout_; }

  // Shows the panel, laid out with `title`, `message` and `button` in it, and gives `button` the
  // focus; screen readers are told the panel's title and message, and the button's as its
  // description (see makeDialog).
  void open(QLabel& title, QLabel& message, QPushButton& button) {
    makeDialog(*panel_, title, message, button, alert_);
    focusBefore_ = QApplication::focusWidget();
    if (QWidget* content = window_->findChild<QWidget*>("content", Qt::FindDirectChildrenOnly)) {
      content->setEnabled(false);
    }
    place();
    show();
    raise();
    focusVisibly(button);
  }

  void dismiss() {
    if (QWidget* content = window_->findChild<QWidget*>("content", Qt::FindDirectChildrenOnly)) {
      content->setEnabled(true);
    }
    // The content is enabled before the focus goes back, as a disabled widget cannot take it. Qt
    // defers the deletion that close() asks for, so focusBefore_ can still be read afterwards.
    close();
    if (focusBefore_) focusBefore_->setFocus(Qt::OtherFocusReason);  // back where it was
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize) place();
    // False passes the event on, so the window still handles its own resize.
    return false;
  }

  // A focused button ignores Escape, and Qt then offers the key to its parents until it arrives
  // here.
  void keyPressEvent(QKeyEvent* event) override {
    if (escapeDismisses_ && event->key() == Qt::Key_Escape) {
      dismiss();
      return;
    }
    QWidget::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
  }

 private:
  // Covers the window and centres the panel at its preferred size, grown to fit its content and
  // shrunk to fit the window.
  void place() {
    // Comes first because the width() and height() used below are the overlay's own. In a 700 x
    // 500 window the error popup's 500 x 200 panel lands at (100, 150), provided its content needs
    // no more than that.
    setGeometry(window_->rect());
    const int width = std::min(std::max(preferred_.width(), panel_->minimumSizeHint().width()), this->width());
    // Wrapped text needs more height the narrower it is, so the width is settled before the height
    // is asked for.
    const int needed = panel_->hasHeightForWidth() ? panel_->heightForWidth(width) : panel_->sizeHint().height();
    const int height = std::min(std::max(preferred_.height(), needed), this->height());
    panel_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
  }

  QWidget* window_;
  QSize preferred_;
  bool alert_;
  bool escapeDismisses_;
  QPointer<QWidget> focusBefore_;
  QFrame* panel_;
  QVBoxLayout* layout_;
};

// Word wrap also makes the label's height depend on its width, which place() allows for.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setObjectName("message");
  return label;
}

}  // namespace

void showWideErrorPopup(QWidget* window, const QString& message) {
  expectGuiThread();
  auto* overlay = new Overlay(window, "errorPopup", QSize(theme::popupWidth, theme::popupHeight), true);
  QVBoxLayout* panel = overlay->panelLayout();

  auto* title = new QLabel("Hata", overlay);
  title->setObjectName("title");
  title->setFont(theme::font(theme::textSize, true));
  panel->addWidget(title);

  auto* content = new QWidget(overlay);
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(theme::spacing);
  QLabel* text = wrappedLabel(message, content);
  box->addWidget(text);
  auto* closeBtn = new QPushButton("Kapat", content);
  closeBtn->setObjectName("closeBtn");
  QObject::connect(closeBtn, &QPushButton::clicked, [] { quit(); });
  pressOnEnter(*closeBtn);
  box->addWidget(closeBtn);
  panel->addWidget(content, 1);

  auto* dismissBtn = new QPushButton(overlay);
  dismissBtn->setObjectName("dismissBtn");
  dismissBtn->setFixedSize(32, 12);
  dismissBtn->setAccessibleName("Gizle");  // it shows no text, yet hides the popup
  pressOnEnter(*dismissBtn);
  QObject::connect(dismissBtn, &QPushButton::clicked, overlay, &Overlay::dismiss);
  panel->addWidget(dismissBtn, 0, Qt::AlignHCenter);

  overlay->open(*title, *text, *closeBtn);
}

void showInformation(QWidget* window, const QString& title, const QString& message) {
  expectGuiThread();
  auto* overlay = new Overlay(window, "informationDialog", QSize(theme::infoWidth, 0), false, true);
  QVBoxLayout* panel = overlay->panelLayout();

  auto* heading = new QLabel(title, overlay);
  heading->setObjectName("title");
  heading->setFont(theme::font(theme::textSize, true));
  panel->addWidget(heading);

  auto* row = new QHBoxLayout;
  auto* symbol = new QLabel(overlay);
  symbol->setObjectName("symbol");
  symbol->setPixmap(overlay->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  row->addWidget(symbol, 0, Qt::AlignTop);
  QLabel* text = wrappedLabel(message, overlay);
  text->setAlignment(Qt::AlignCenter);
  row->addWidget(text, 1);
  panel->addLayout(row);

  auto* ok = new QPushButton("OK", overlay);
  ok->setObjectName("okBtn");
  QObject::connect(ok, &QPushButton::clicked, overlay, &Overlay::dismiss);
  pressOnEnter(*ok);
  panel->addWidget(ok, 0, Qt::AlignHCenter);

  overlay->open(*heading, *text, *ok);
}

}  // namespace zentaria::gui
