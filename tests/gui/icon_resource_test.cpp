#include "gui/icon_resource.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <optional>

#include "gui_testing.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

// An image of `colour` in `format` ("PNG", "ICO", "BMP"), as a file's bytes.
std::string imageBytes(const char* format, Qt::GlobalColor colour) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(colour);
  const std::optional<std::string> bytes = test::encodedImage(image, format);
  EXPECT_TRUE(bytes) << format;
  return bytes.value_or("");
}

class IconTest : public testing::Test {
 protected:
  IconTest() : cwd(game.path()) {}
  test::TempDir game;
  test::WorkingDirectory cwd;
};

TEST_F(IconTest, PngWinsOverIco) {
  game.write("icon.png", imageBytes("PNG", Qt::red));
  game.write("icon.ico", imageBytes("ICO", Qt::blue));
  const auto icon = gui::loadIconResource();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->name, "icon.png");
  EXPECT_FALSE(gui::toIcon(*icon).isNull());
}

TEST_F(IconTest, IcoServesWhenThereIsNoPng) {
  game.write("icon.ico", imageBytes("ICO", Qt::blue));
  const auto icon = gui::loadIconResource();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->name, "icon.ico");
  const QIcon decoded = gui::toIcon(*icon);
  ASSERT_FALSE(decoded.isNull());
  EXPECT_EQ(decoded.pixmap(32, 32).toImage().pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(IconTest, NoIconFiles) { EXPECT_FALSE(gui::loadIconResource().has_value()); }

TEST_F(IconTest, ContentDecidesNotTheName) {
  game.write("icon.png", "not a picture at all");
  game.write("icon.ico", imageBytes("ICO", Qt::blue));
  const auto broken = gui::loadIconResource();
  ASSERT_TRUE(broken.has_value());
  EXPECT_EQ(broken->name, "icon.png");  // loaded all the same; icon.ico is not tried
  EXPECT_TRUE(gui::toIcon(*broken).isNull());

  game.write("icon.png", imageBytes("ICO", Qt::green));  // an ICO under the PNG's name
  EXPECT_FALSE(gui::toIcon(*gui::loadIconResource()).isNull());
  game.write("icon.png", imageBytes("BMP", Qt::red));  // neither format the launcher ships
  EXPECT_FALSE(gui::toIcon(*gui::loadIconResource()).isNull());
}

// A huge icon.png (a sparse file of three gigabytes) is not read whole: it counts as unreadable,
// so icon.ico serves, and with no icon.ico there is no icon.
TEST_F(IconTest, AHugeIconIsNotRead) {
  const std::string png = game.write("icon.png", imageBytes("PNG", Qt::red));
  std::filesystem::resize_file(png, std::uintmax_t{3} << 30);
  game.write("icon.ico", imageBytes("ICO", Qt::blue));
  const auto icon = gui::loadIconResource();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->name, "icon.ico");
  std::filesystem::remove(game.path() / "icon.ico");
  EXPECT_FALSE(gui::loadIconResource().has_value());
  std::filesystem::resize_file(png, gui::maxIconFileSize);  // at the limit it is read
  EXPECT_EQ(gui::loadIconResource().value().name, "icon.png");
}

}  // namespace
}  // namespace zentaria
