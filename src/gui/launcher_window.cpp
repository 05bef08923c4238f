#include "gui/launcher_window.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/build_settings.h"
#include "core/display_text.h"
#include "gui/accessibility.h"
#include "gui/gui_thread.h"
#include "gui/keyboard.h"
#include "gui/popups.h"
#include "gui/status_task.h"
#include "gui/theme.h"
#include "gui/updater_window.h"
#include "gui/window_frame.h"
#include "process/web_browser.h"

namespace zentaria::gui {
namespace {

QLabel* makeStatusLabel(const QString& text, const char* name, const QColor& colour, bool bold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(theme::font(theme::textSize, bold));
  label->setAlignment(Qt::AlignCenter);
  theme::setTextColour(*label, colour);
  return label;
}

}  // namespace

LauncherWindow::LauncherWindow(LauncherApp& app) : app_(app) {
  setObjectName("launcherWindow");
  QVBoxLayout* formLayout = newColumn("form");
  QWidget* form = formLayout->parentWidget();
  loginBtn_ = new QPushButton("Oyunu Başlat", form);
  loginBtn_->setObjectName("loginBtn");
  siteBtn_ = new QPushButton("Site", form);
  siteBtn_->setObjectName("siteBtn");
  auto* statusRow = new QWidget;
  statusRow->setObjectName("serverStatusContainer");
  auto* statusLayout = new QHBoxLayout(statusRow);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  statusLayout->setSpacing(theme::spacing);
  statusLayout->addWidget(makeStatusLabel("Sunucu Durumu:", "statusTitle", theme::statusTitleGrey, false, statusRow));
  serverStatusText_ =
      makeStatusLabel("Kontrol ediliyor...", "serverStatusText", theme::statusTextGrey, true, statusRow);
  // The title beside it is a separate label, so the prefix repeats it: the first text is named
  // "Sunucu Durumu: Kontrol ediliyor..." to a screen reader.
  makeLiveStatus(*serverStatusText_, "Sunucu Durumu: ");
  statusLayout->addWidget(serverStatusText_);
  formLayout->addWidget(loginBtn_);
  formLayout->addWidget(siteBtn_);
  formLayout->addWidget(centring(statusRow, "serverStatusCentre", form));
  buildWindowFrame(*this, "Zentaria Launcher", app, form, "formContainer");

  pressOnEnter(*loginBtn_);
  pressOnEnter(*siteBtn_);
  connect(loginBtn_, &QPushButton::clicked, this, [this] { dispatch_.dispatch([this] { openUpdater(); }); });
  connect(siteBtn_, &QPushButton::clicked, this, [this] { dispatch_.dispatch([this] { openSite(); }); });
}

// Defined here because destroying updater_ needs the complete UpdaterWindow, which the header only
// declares.
LauncherWindow::~LauncherWindow() = default;

// The flag is never cleared, so one tap at most gets past it, even if a quit then stops the
// opening. call() blocks until hide() has run, so this window is gone from view before
// StartUpdateGUI begins.
void LauncherWindow::openUpdater() {
  expectNotGuiThread();
  // A tap that was already queued when the window disappeared does nothing.
  if (updaterOpened_.exchange(true)) return;
  if (!call([this] { hide(); })) return;  // quitting
  StartUpdateGUI(app_, [this](std::unique_ptr<UpdaterWindow> window) { updater_ = std::move(window); });
}

void LauncherWindow::openSite() {
  expectNotGuiThread();
  const Status opened = openInWebBrowser(std::string(build::siteURL));
  if (opened) return;
  // Not the error popup, whose "Kapat" quits: the player dismisses this and goes on.
  post([window = QPointer<QWidget>(this),
        message = QString::fromStdString(shownText("Site açılamadı: " + opened.error().message))] {
    if (window) showInformation(window, "Hata", message);
  });
}

LauncherWindow* openLauncherWindow(LauncherApp& app) {
  expectGuiThread();
  auto* window = new LauncherWindow(app);
  // The task gets its own share of the guard, which keeps the monitor alive if the task outlasts
  // the window.
  startStatusTask(window->serverStatusText(), window, app.guard);
  window->show();
  window->activateWindow();  // its first button takes the keys at once, also where no window manager gives them
  focusVisibly(*window->loginButton());
  return window;
}

void StartGUI(LauncherApp& app) {
  theme::install();
  std::unique_ptr<LauncherWindow> window(openLauncherWindow(app));
  QApplication::exec();
  // The window's dispatch and the updater's may still run handlers; the caller leaves the
  // process without destroying them.
  (void)window.release();
}

}  // namespace zentaria::gui
