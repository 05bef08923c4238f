// The widget tests run real widgets in one application object: on Qt's offscreen platform, and on
// Windows on the Windows platform itself (under Wine on the X display of scripts/test-windows),
// where the game processes they start are counted through the stand-in tasklist under Wine.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/environment.h"
#include "gui/theme.h"
#include "support/platform.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  zentaria::test::putStandInToolsFirst(ZENTARIA_STANDIN_TOOLS);
#else
  zentaria::setEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
#endif
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  zentaria::gui::theme::install();
  return RUN_ALL_TESTS();
}
