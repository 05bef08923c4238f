// The widget tests run real widgets on Qt's offscreen platform, in one application object.
#include <gtest/gtest.h>

#include <QApplication>

#include "core/environment.h"
#include "gui/theme.h"

int main(int argc, char** argv) {
  zentaria::setEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  zentaria::gui::theme::install();
  return RUN_ALL_TESTS();
}
