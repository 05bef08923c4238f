#include "gui/window_frame.h"

#include <QApplication>
#include <QGridLayout>
#include <QScreen>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/background.h"
#include "gui/gui_thread.h"
#include "gui/theme.h"

namespace zentaria::gui {
namespace {

// The icon resource when there is one, else the application's icon when it has one, else the
// toolkit's default.
void applyWindowIcon(QWidget& window, const LauncherApp& app) {
  if (app.icon) {
    window.setWindowIcon(toIcon(*app.icon));
  } else if (!QApplication::windowIcon().isNull()) {
    window.setWindowIcon(QApplication::windowIcon());
  }
}

// A container that keeps `column` at its size hint, centred, and gives it no more than its own
// size less the theme's column margin on every side, so a status of any length wraps inside that
// and never reaches the picture's edges. The margins are room the column may not take, not a
// minimum of the window's: in a window too small for the column and its margins (the toolkit's
// least size of the column differs between styles) they give way before the column does.
class MarginedCentring final : public QWidget {
 public:
  MarginedCentring(QWidget* column, const char* name, QWidget* parent) : QWidget(parent), column_(column) {
    setObjectName(name);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    column->setParent(this);
    layout->addWidget(column, 0, 0, Qt::AlignCenter);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const QSize least = column_->minimumSizeHint();
    const QSize room = size() - QSize(2 * theme::columnMargin, 2 * theme::columnMargin);
    column_->setMaximumSize(room.expandedTo(least));
  }

 private:
  QWidget* column_;
};

}  // namespace

QSize fittedWindowSize(QSize wanted, QSize available) {
  if (available.width() >= wanted.width() && available.height() >= wanted.height()) return wanted;
  return wanted.scaled(available.expandedTo({1, 1}), Qt::KeepAspectRatio).expandedTo({1, 1});
}

QVBoxLayout* newColumn(const char* name) {
  expectGuiThread();
  auto* widget = new QWidget;
  widget->setObjectName(name);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(theme::spacing);
  return layout;
}

QWidget* centring(QWidget* child, const char* name, QWidget* parent) {
  expectGuiThread();
  auto* container = new QWidget(parent);
  container->setObjectName(name);
  auto* layout = new QGridLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  child->setParent(container);
  layout->addWidget(child, 0, 0, Qt::AlignCenter);
  return container;
}

void buildWindowFrame(QWidget& window, const QString& title, const LauncherApp& app, QWidget* column,
                      const char* containerName) {
  expectGuiThread();
  window.setWindowTitle(title);
  applyWindowIcon(window, app);
  QSize available = windowSize;
  if (const QScreen* screen = window.screen()) {
    // The available area holds the window's frame too; the title bar is the most of it.
    const int border = 2 * window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window);
    const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    available = screen->availableGeometry().size() - QSize(border, border + titleBar);
  }
  window.resize(fittedWindowSize(windowSize, available));

  auto* content = new QWidget(&window);
  content->setObjectName("content");
  auto* stack = new QStackedLayout(content);
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->addWidget(new Background("main.png", content));
  // All pages are shown at once and the current one is raised: the column is drawn on top.
  stack->setCurrentIndex(stack->addWidget(new MarginedCentring(column, containerName, content)));

  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(theme::spacing, theme::spacing, theme::spacing, theme::spacing);
  outer->addWidget(content);
}

}  // namespace zentaria::gui
