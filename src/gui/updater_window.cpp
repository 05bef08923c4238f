/*
 * Runs the updater window across several threads. StartUpdateGUI() has the window built on the GUI
 * thread, then starts the file sync on a thread of its own and the monitor from the calling
 * thread. The sync reports through the sinks and, on success, enables the play button. Clicks and
 * the close request are queued on dispatch_, whose worker may block without freezing the window.
 */
#include "gui/updater_window.h"

#include <QCloseEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <thread>

#include "core/display_text.h"
#include "gui/accessibility.h"
#include "gui/gui_thread.h"
#include "gui/keyboard.h"
#include "gui/popups.h"
#include "gui/theme.h"
#include "gui/window_frame.h"
#include "gui/wrapping_label.h"
#include "process/process_tools.h"
#include "updater/update_files.h"

namespace zentaria::gui {

UpdaterWindow::UpdaterWindow(LauncherApp& app)
    : app_(app), client_(std::make_shared<HttpClient>()), sessions_([] { quit(); }), statusSink_(nullptr) {
  setObjectName("updaterWindow");
  QVBoxLayout* rows = newColumn("ui");
  // The column has no parent yet; buildWindowFrame() puts it into the window, which then owns it.
  QWidget* ui = rows->parentWidget();
  auto* title = new QLabel("Zentaria Güncelleyici", ui);
  title->setObjectName("title");
  title->setFont(theme::font(theme::titleSize, true));
  title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  theme::setTextColour(*title, theme::updaterTitle);
  statusLabel_ = new WrappingLabel("Dosyalar kontrol ediliyor...", ui);
  statusLabel_->setObjectName("statusLabel");
  theme::setTextColour(*statusLabel_, theme::statusTextGrey);  // readable over the dark artwork
  makeLiveStatus(*statusLabel_, {});
  progress_ = new QProgressBar(ui);
  progress_->setObjectName("progress");
  // The bar counts in steps of 1/scale: a value of 0.5 is stored as 500000 and reads "50%".
  progress_->setRange(0, ProgressBarSink::scale);
  progress_->setTextVisible(true);
  theme::styleProgressBar(*progress_);
  progress_->setAccessibleName("İlerleme");
  ProgressBarSink::setBarValue(*progress_, 0.0);
  playButton_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), "Oyna", ui);
  playButton_->setObjectName("playButton");
  playButton_->setEnabled(false);
  rows->addWidget(title);
  rows->addWidget(statusLabel_);
  rows->addWidget(progress_);
  rows->addWidget(playButton_);
  buildWindowFrame(*this, "Zentaria Güncelleyici", app, ui, "uiContainer");

  // Replaces the empty sink from the initialiser list, where the label did not exist yet. The
  // update task and the monitor are given this sink, so it must be set before either starts.
  statusSink_ = LabelSink(statusLabel_);
  pressOnEnter(*playButton_);
  connect(playButton_, &QPushButton::clicked, this, [this] { dispatch_.dispatch([this] { play(); }); });
  // A quit cancels a transfer in flight rather than waiting for it.
  onQuit([client = client_] { client->cancel(); });
}

// Members go in reverse order, so dispatch_ joins its worker while sessions_ and statusSink_,
// which play() uses, still exist.
UpdaterWindow::~UpdaterWindow() = default;

void UpdaterWindow::startUpdateTask() {
  // Captures copies and QPointers but not `this`, because the detached thread can outlive the
  // window.
  std::thread([client = client_, status = statusSink_, label = QPointer<QLabel>(statusLabel_),
               bar = QPointer<QProgressBar>(progress_), button = QPointer<QPushButton>(playButton_),
               trust = app_.trust]() mutable {
    ProgressBarSink progress(bar);
    const Status synced = updateFiles(&progress, status, *client, {}, trust);
    post([label, button, synced] {
      if (!synced) {
        // Files may be half written: the error stays and "Oyna" stays disabled.
        if (label) setAnnouncedText(*label, QString::fromStdString(shownText(synced.error().message)));
        return;
      }
      if (label) setAnnouncedText(*label, "Güncel! Oyuna hazırsın.");
      if (!button) return;
      button->setEnabled(true);
      focusVisibly(*button);  // so that Enter plays
    });
  }).detach();
}

void UpdaterWindow::startMonitor() {
  expectNotGuiThread();
  app_.guard->startMonitor(statusSink_, [] { quit(); });
}

// Ignoring the event keeps the window open while the work runs on the dispatch thread. A close
// that arrives during play() waits for it to return.
void UpdaterWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  // Every game process ends before the application does: the started game's exit watcher,
  // which would quit as soon as its own game is gone, finds the application quitting already.
  dispatch_.dispatch([] { quitAfter(&killGameProcesses); });
}

// Runs on the dispatch thread, so it reaches widgets through the sink or post(). The qualified
// call is needed because plain play would name this method.
void UpdaterWindow::play() {
  const auto played = zentaria::play(sessions_);
  if (!played) {
    statusSink_.setText(played.error().message);
  } else if (*played == PlayResult::LimitReached) {
    post([window = QPointer<QWidget>(this)] {
      if (window) showInformation(window, "Uyarı", "Maksimum oyun sayısına (2) ulaşıldı.\nYeni oyun başlatılamaz.");
    });
  }
}

void StartUpdateGUI(LauncherApp& app, const std::function<void(std::unique_ptr<UpdaterWindow>)>& keep) {
  const auto window = call([&app, &keep] {
    auto built = std::make_unique<UpdaterWindow>(app);
    // Taken before the move, which leaves `built` empty. `keep` must hold on to the window, as the
    // raw pointer is used again after call() returns.
    UpdaterWindow* raw = built.get();
    keep(std::move(built));
    raw->show();
    return raw;
  });
  if (!window) return;  // quitting: no window was built
  (*window)->startUpdateTask();
  (*window)->startMonitor();
}

}  // namespace zentaria::gui
