// Renders the launcher's windows and overlays, as a player sees them, to PNG files:
//   zentaria-gallery OUTPUT_DIR
//   zentaria-gallery --long-error FILE   the updater window showing a long failure, worded as the
//                                        sync words a file the player may not write
// Run it in a prepared game folder (launcher.ini, main.png) on a real display; scripts/screenshot
// does that under Xvfb. The windows are the launcher's own; only the start-up check's failure and
// the instance limit are brought about directly, since they need a failing protection module and
// two running games.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>
#include <string_view>

#include "core/display_text.h"
#include "core/immediate_exit.h"
#include "core/system_message.h"
#include "guard/game_guard.h"
#include "gui/launcher_window.h"
#include "gui/popups.h"
#include "gui/theme.h"
#include "gui/updater_window.h"
#include "updater/sync_messages.h"

namespace {

bool save(QWidget& window, const QString& path) {
  QTest::qWait(300);  // let layout and painting settle
  const bool saved = window.grab().save(path);
  std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  const bool longError = argc == 3 && std::string_view(argv[1]) == "--long-error";
  if (argc != 2 && !longError) {
    std::fprintf(stderr, "usage: zentaria-gallery OUTPUT_DIR | --long-error FILE\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[argc - 1]);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  zentaria::gui::theme::install();
  zentaria::gui::LauncherApp app{application, std::nullopt, std::make_shared<zentaria::DefaultGameGuard>()};
  bool ok = true;

  if (longError) {
    namespace messages = zentaria::sync_messages;
    const std::string path = R"(C:\Oyunlar\Zentaria Çevrimiçi\data\haritalar\kuzey-dağları-bölge-3.pak)";
    const std::string text =
        messages::entryFailed("data/haritalar/kuzey-dağları-bölge-3.pak",
                              messages::createFailed(zentaria::fileError("open", path, "Access is denied", true)));
    zentaria::gui::UpdaterWindow updater(app);
    updater.show();
    updater.statusLabel()->setText(QString::fromStdString(zentaria::shownText(text)));
    ok &= save(updater, out);
    zentaria::exitImmediately(ok ? 0 : 1);
  }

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

  zentaria::exitImmediately(ok ? 0 : 1);  // background tasks may still run
}
