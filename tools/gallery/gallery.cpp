// Renders the launcher's windows and overlays, as a player sees them, to PNG files:
//   zentaria-gallery OUTPUT_DIR
// Run it in a prepared game folder (launcher.ini, main.png) on a real display; scripts/screenshot
// does that under Xvfb. The windows are the launcher's own; only the start-up check's failure and
// the instance limit are brought about directly, since they need a failing protection module and
// two running games.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>

#include "guard/game_guard.h"
#include "gui/launcher_window.h"
#include "gui/popups.h"
#include "gui/theme.h"
#include "gui/updater_window.h"

namespace {

bool save(QWidget& window, const QString& path) {
  QTest::qWait(300);  // let layout and painting settle
  const bool saved = window.grab().save(path);
  std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zentaria-gallery OUTPUT_DIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  zentaria::gui::theme::install();
  zentaria::gui::LauncherApp app{application, std::nullopt, std::make_shared<zentaria::DefaultGameGuard>()};
  bool ok = true;

  std::unique_ptr<zentaria::gui::LauncherWindow> launcher(zentaria::gui::openLauncherWindow(app));
  ok &= QTest::qWaitFor([&] { return launcher->serverStatusText()->text() != "Kontrol ediliyor..."; }, 8000);
  ok &= save(*launcher, QDir(out).filePath("launcher-window.png"));

  zentaria::gui::showWideErrorPopup(launcher.get(),
                                    "Koruma modülü başlatılamadı: imza doğrulanamadı.\nLauncher kapatılıyor.");
  ok &= save(*launcher, QDir(out).filePath("error-popup.png"));
  launcher->hide();

  zentaria::gui::UpdaterWindow updater(app);
  updater.show();
  updater.startUpdateTask();
  ok &= QTest::qWaitFor([&] { return updater.playButton()->isEnabled(); }, 15000);
  ok &= save(updater, QDir(out).filePath("updater-window.png"));

  zentaria::gui::showInformation(&updater, "Uyarı", "Maksimum oyun sayısına (2) ulaşıldı.\nYeni oyun başlatılamaz.");
  ok &= save(updater, QDir(out).filePath("warning-dialog.png"));

  std::fflush(stdout);
  std::_Exit(ok ? 0 : 1);  // background tasks may still run
}
