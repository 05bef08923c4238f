// The widget tests run real widgets in one application object: on Qt's offscreen platform, and on
// Windows on the Windows platform itself (under Wine on the X display of scripts/test-windows),
// where the game processes they start are counted through the stand-in tasklist under Wine.
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/theme.h"
#include "support/platform.h"

int main(int argc, char** argv) {
#ifdef ZENTARIA_STANDIN_TOOLS  // the Windows build's stand-ins for the tools Wine lacks
  zentaria::test::putStandInToolsFirst(ZENTARIA_STANDIN_TOOLS);
#endif
  zentaria::test::chooseWidgetPlatform();
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  zentaria::gui::theme::install();
  return RUN_ALL_TESTS();
}
