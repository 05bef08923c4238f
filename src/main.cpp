// The launcher's entry point. It reads no command-line arguments and no environment variables of
// its own; everything it needs comes from the files in the working directory.
#include <QApplication>

#include "core/immediate_exit.h"
#include "guard/game_guard.h"
#include "gui/icon_resource.h"
#include "gui/launcher_window.h"
#include "net/http_client.h"

// The arguments are declared only because Qt's Windows entry point calls main with them.
int main(int, char**) {
  // Before any thread starts: this set-up changes the environment (see initialiseHttp).
  zentaria::initialiseHttp();

  // The toolkit sees the program's name only, never the command line.
  static int argc = 1;
  static char name[] = "zentaria-launcher";
  static char* argv[] = {name, nullptr};
  auto* application = new QApplication(argc, argv);

  auto icon = zentaria::gui::loadIconResource();
  if (icon) QApplication::setWindowIcon(zentaria::gui::toIcon(*icon));

  zentaria::gui::LauncherApp app{*application, icon, std::make_shared<zentaria::DefaultGameGuard>()};
  zentaria::gui::StartGUI(app);

  // Background tasks (a sync being cancelled, exit watchers of games that outlive the launcher,
  // a probe) may still run: leave without running destructors or unload routines under them.
  zentaria::exitImmediately(0);
}
