// The demo's stand-in for the game client, built as Zentar.exe. Like the real client it runs
// only when started by the launcher: its one argument must be the launch token, otherwise it
// says so on standard error and exits with status 2. Started properly it shows a small window
// titled "Zentaria" with its version and a button that ends it (status 0), and prints one line
// on standard output once the window is shown.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "core/build_settings.h"
#include "gui/theme.h"

int main(int argc, char** argv) {
  // Checked before Qt sees the arguments, so no Qt option can stand in for the token.
  if (argc != 2 || argv[1] != zentaria::build::launchToken) {
    std::fprintf(stderr, "Zentar.exe: oyun yalnızca başlatıcıdan açılır (başlatma anahtarı eksik ya da yanlış)\n");
    return 2;
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  zentaria::gui::theme::install();

  QWidget window;
  window.setObjectName("demoGame");
  window.setWindowTitle("Zentaria");
  window.setFixedSize(360, 200);
  window.setStyleSheet("QWidget#demoGame { background: #101828; } QLabel { color: #e8eefc; }");
  auto* layout = new QVBoxLayout(&window);
  auto* title = new QLabel("ZENTARIA", &window);
  title->setFont(zentaria::gui::theme::font(zentaria::gui::theme::titleSize, true));
  title->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel(QString("Oyun sürümü %1").arg(ZENTARIA_DEMO_GAME_VERSION), &window);
  version->setObjectName("version");
  version->setAlignment(Qt::AlignCenter);
  auto* quit = new QPushButton("Oyundan Çık", &window);
  quit->setObjectName("quitButton");
  QObject::connect(quit, &QPushButton::clicked, &app, &QApplication::quit);
  layout->addWidget(title);
  layout->addWidget(version);
  layout->addWidget(quit);
  window.move(window.screen()->availableGeometry().center() - window.rect().center());
  window.show();
  QTimer::singleShot(0, [] {
    std::printf("Zentaria oyun sürümü %s açıldı\n", ZENTARIA_DEMO_GAME_VERSION);
    std::fflush(stdout);
  });
  return app.exec();
}
