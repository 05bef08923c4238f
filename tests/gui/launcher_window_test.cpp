#include "gui/launcher_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/build_settings.h"
#include "core/environment.h"
#include "gui/popups.h"
#include "gui/theme.h"
#include "gui/updater_window.h"
#include "gui/window_frame.h"
#include "gui_testing.h"
#include "support/loopback.h"
#include "support/platform.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

using namespace std::chrono_literals;
using gui::LauncherWindow;

QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

class FailingGuard final : public GameGuard {
 public:
  Status startupCheck() override { return fail("Koruma modülü başlatılamadı.\nLauncher kapatılıyor."); }
  void startMonitor(StatusSink&, std::function<void()>) override {}
};

// A check that passes and a monitor that records that the updater window started it.
class RecordingGuard final : public GameGuard {
 public:
  Status startupCheck() override { return {}; }
  void startMonitor(StatusSink&, std::function<void()>) override { monitorStarted = true; }
  std::atomic<bool> monitorStarted{false};
};

// A game folder as the working directory and the launcher window opened in it.
class LauncherWindowTest : public test::GuiTest {
 protected:
  LauncherWindowTest() : cwd(game.path()) {}

  LauncherWindow& open(std::shared_ptr<GameGuard> useGuard) {
    app.emplace(gui::LauncherApp{*qobject_cast<QApplication*>(QCoreApplication::instance()), std::nullopt,
                                 std::move(useGuard)});
    window.reset(gui::openLauncherWindow(*app));
    return *window;
  }
  LauncherWindow& open() { return open(guard); }

  void pointAt(std::uint16_t port) {
    game.write("launcher.ini", "[LOGIN_SERVER]\nIP_0 = 127.0.0.1\nPort_0 = " + std::to_string(port) + "\n");
  }

  bool statusIs(const QString& text) {
    return test::waitUntil([&] { return window->serverStatusText()->text() == text; }, 10s);
  }

  test::TempDir game;
  test::WorkingDirectory cwd;
  std::shared_ptr<RecordingGuard> guard = std::make_shared<RecordingGuard>();
  std::optional<gui::LauncherApp> app;
  std::unique_ptr<LauncherWindow> window;
};

TEST_F(LauncherWindowTest, ShowsTheStatusRowAndButtons) {
  test::LoopbackListener server;
  server.stopAnswering();  // keeps the status at "Kontrol ediliyor..." for the probe's 3 s
  pointAt(server.port());
  LauncherWindow& w = open();
  QApplication::processEvents();

  EXPECT_EQ(w.windowTitle(), "Zentaria Launcher");
  EXPECT_EQ(w.size(), QSize(700, 500));
  auto* title = w.findChild<QLabel*>("statusTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "Sunucu Durumu:");
  EXPECT_EQ(textColour(title), QColor(180, 180, 180));
  EXPECT_FALSE(title->font().bold());
  EXPECT_EQ(title->font().pixelSize(), 14);
  EXPECT_EQ(w.serverStatusText()->text(), "Kontrol ediliyor...");
  EXPECT_EQ(textColour(w.serverStatusText()), QColor(200, 200, 200));
  EXPECT_TRUE(w.serverStatusText()->font().bold());
  EXPECT_EQ(w.loginButton()->text(), "Oyunu Başlat");
  EXPECT_EQ(w.siteButton()->text(), "Site");

  // The content is inset by the 4-unit margin, and the buttons are as wide as the status row.
  auto* content = w.findChild<QWidget*>("content");
  EXPECT_EQ(content->geometry(), QRect(4, 4, 692, 492));
  auto* row = w.findChild<QWidget*>("serverStatusContainer");
  EXPECT_EQ(w.loginButton()->width(), row->width());
  EXPECT_EQ(w.siteButton()->width(), row->width());
  // The buttons are drawn over the picture, where a click reaches them.
  for (QWidget* button : {static_cast<QWidget*>(w.loginButton()), static_cast<QWidget*>(w.siteButton())}) {
    EXPECT_EQ(w.childAt(button->mapTo(&w, button->rect().center())), button);
  }
  // The form stays centred in the window.
  auto* form = w.findChild<QWidget*>("form");
  const QPoint centre = form->mapTo(&w, form->rect().center());
  EXPECT_NEAR(centre.x(), 350, 2);
  EXPECT_NEAR(centre.y(), 250, 2);
}

// A window is made at 700x500 where that fits the screen's available area, else at the largest
// size of those proportions that does (1024x600 at 150 % leaves about 682x373).
TEST(WindowSize, FitsTheAvailableAreaKeepingItsProportions) {
  const struct {
    QSize available;
    QSize made;
  } cases[] = {{{1920, 1040}, {700, 500}}, {{700, 500}, {700, 500}},  {{682, 373}, {522, 373}},
               {{2000, 300}, {420, 300}},  {{350, 1000}, {350, 250}}, {{0, 0}, {1, 1}}};
  for (const auto& c : cases) {
    EXPECT_EQ(gui::fittedWindowSize(gui::windowSize, c.available), c.made)
        << c.available.width() << "x" << c.available.height();
  }
}

// main.png is recognised by its content, whatever picture format it is in; one that is no picture
// leaves the background empty.
TEST_F(LauncherWindowTest, TheBackgroundIsMainPngStretchedWhateverItsFormat) {
  QImage picture(70, 50, QImage::Format_RGB32);
  picture.fill(QColor(200, 30, 40));
  for (const char* format : {"PNG", "JPEG", "BMP", "ICO", ""}) {
    SCOPED_TRACE(format);
    std::optional<std::string> bytes = "not a picture";
    if (*format != 0) {
      bytes = test::encodedImage(picture, format);
      ASSERT_TRUE(bytes);
    }
    game.write("main.png", *bytes);
    LauncherWindow& w = open();
    auto* background = w.findChild<QWidget*>("bg");
    ASSERT_NE(background, nullptr);
    const QColor drawn = background->grab().toImage().pixelColor(background->rect().center());
    const bool isThePicture =
        std::abs(drawn.red() - 200) < 8 && std::abs(drawn.green() - 30) < 8 && std::abs(drawn.blue() - 40) < 8;
    EXPECT_EQ(isThePicture, *format != 0) << drawn.name().toStdString();
    window.reset();
  }
}

// A picture is decoded at the size it is shown, so one larger than the toolkit decodes whole (here
// a 2000x1500 picture of 11 MiB decoded under a limit of 4 MiB, as 8000x8000 is under the
// default) is drawn; one that cannot be decoded leaves the background empty and says why.
TEST_F(LauncherWindowTest, APictureLargerThanTheDecodingLimitIsDrawn) {
  struct SmallLimit {
    int kept = QImageReader::allocationLimit();
    SmallLimit() { QImageReader::setAllocationLimit(4); }
    ~SmallLimit() { QImageReader::setAllocationLimit(kept); }
  } smallLimit;
  QImage picture(2000, 1500, QImage::Format_RGB32);
  picture.fill(QColor(30, 200, 40));
  const std::optional<std::string> bytes = test::encodedImage(picture, "PNG");
  ASSERT_TRUE(bytes);
  game.write("main.png", *bytes);
  LauncherWindow& w = open();
  auto* background = w.findChild<QWidget*>("bg");
  EXPECT_EQ(background->grab().toImage().pixelColor(background->rect().center()), QColor(30, 200, 40));
  window.reset();

  game.write("main.png", "\x89PNG\r\n\x1a\n but no more");
  testing::internal::CaptureStdout();
  open();
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("main.png: "), std::string::npos) << output;
}

// "Sunucu Durumu:" and each status in its colour read at 4.5:1 or better over a dark picture and
// where there is none: a missing or undecodable main.png leaves the theme's backdrop behind them,
// not the platform's window colour.
TEST_F(LauncherWindowTest, TheStatusReadsWithAndWithoutArtwork) {
  test::LoopbackListener server;
  server.stopAnswering();  // the status stays as the test sets it
  pointAt(server.port());
  const struct {
    const char* text;
    QColor colour;
  } statuses[] = {{"Kontrol ediliyor...", gui::theme::statusTextGrey},
                  {"Açık", gui::theme::statusGreen},
                  {"Kapalı", gui::theme::statusRed},
                  {"Yapılandırma Hatası", gui::theme::statusOrange}};
  for (const test::Backdrop& backdrop : test::backdrops(gui::theme::backdrop)) {
    SCOPED_TRACE(backdrop.name);
    std::filesystem::remove(game.path() / "main.png");
    if (backdrop.picture) game.write("main.png", *backdrop.picture);
    testing::internal::CaptureStdout();  // the undecodable picture's line
    LauncherWindow& w = open();
    (void)testing::internal::GetCapturedStdout();
    auto* title = w.findChild<QLabel*>("statusTitle");
    const test::TextOverBackground seenTitle = test::textOverBackground(w, *title);
    EXPECT_GE(seenTitle.contrast, 4.5);
    EXPECT_EQ(seenTitle.behind, backdrop.behind) << seenTitle.behind.name().toStdString();
    for (const auto& status : statuses) {
      w.serverStatusText()->setText(QString::fromUtf8(status.text));
      gui::theme::setTextColour(*w.serverStatusText(), status.colour);
      const test::TextOverBackground seen = test::textOverBackground(w, *w.serverStatusText());
      EXPECT_GE(seen.contrast, 4.5) << status.text;
      EXPECT_EQ(seen.behind, backdrop.behind) << status.text;
    }
    window.reset();
  }
}

TEST_F(LauncherWindowTest, LoginServerUpIsGreen) {
  test::LoopbackListener server;
  pointAt(server.port());
  LauncherWindow& w = open();
  ASSERT_TRUE(statusIs("Açık"));
  EXPECT_EQ(textColour(w.serverStatusText()), QColor(0, 255, 0));
  // The buttons follow the narrower status row.
  QApplication::processEvents();
  EXPECT_EQ(w.loginButton()->width(), w.findChild<QWidget*>("serverStatusContainer")->width());
}

TEST_F(LauncherWindowTest, LoginServerDownIsRed) {
  pointAt(test::closedPort());
  testing::internal::CaptureStdout();
  LauncherWindow& w = open();
  const bool shown = statusIs("Kapalı");
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(shown);
  EXPECT_EQ(textColour(w.serverStatusText()), QColor(255, 0, 0));
  EXPECT_TRUE(output.starts_with("Sunucuya bağlanılamadı (127.0.0.1:")) << output;
}

TEST_F(LauncherWindowTest, MissingSettingsAreOrangeAndTheUpdaterStillOpens) {
  testing::internal::CaptureStdout();
  LauncherWindow& w = open();
  const bool shown = statusIs("Yapılandırma Hatası");  // the line is printed before the status is shown
  const std::string output = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(shown);
  EXPECT_EQ(textColour(w.serverStatusText()), QColor(255, 165, 0));
  EXPECT_EQ(output, "launcher.ini okunamadı: open launcher.ini: No such file or directory\n");

  QTest::mouseClick(w.loginButton(), Qt::LeftButton);
  QTest::mouseClick(w.loginButton(), Qt::LeftButton);  // queued before the window went away
  ASSERT_TRUE(test::waitUntil([&] { return w.updaterWindow() != nullptr && !w.isVisible(); }, 10s));
  gui::UpdaterWindow* updater = w.updaterWindow();
  EXPECT_TRUE(updater->isVisible());
  EXPECT_EQ(updater->windowTitle(), "Zentaria Güncelleyici");
  EXPECT_TRUE(test::waitUntil([&] { return guard->monitorStarted.load(); }, 10s));
  std::atomic<bool> handled{false};  // the second tap's handler has run by then
  w.afterQueuedHandlers([&handled] { handled = true; });
  ASSERT_TRUE(test::waitUntil([&] { return handled.load(); }, 10s));
  EXPECT_EQ(w.updaterWindow(), updater);  // built once
}

TEST_F(LauncherWindowTest, FailedStartupCheckShowsThePopupAndQuitsLater) {
  pointAt(test::closedPort());
  // Timed from before the window opens: the check, and the wait before quitting, may start while
  // it opens (which takes a while under Wine).
  const auto start = std::chrono::steady_clock::now();
  LauncherWindow& w = open(std::make_shared<FailingGuard>());
  QWidget* popup = nullptr;
  ASSERT_TRUE(
      test::waitUntil([&] { return (popup = w.findChild<QWidget*>("errorPopup")) && popup->isVisible(); }, 10s));

  // It covers the window and takes its input.
  EXPECT_EQ(popup->geometry(), w.rect());
  EXPECT_FALSE(w.findChild<QWidget*>("content")->isEnabled());
  EXPECT_FALSE(w.loginButton()->isEnabled());
  auto* title = popup->findChild<QLabel*>("title");
  EXPECT_EQ(title->text(), "Hata");
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(popup->findChild<QLabel*>("message")->text(), "Koruma modülü başlatılamadı.\nLauncher kapatılıyor.");
  auto* panel = popup->findChild<QWidget*>("panel");
  EXPECT_EQ(panel->size(), QSize(500, 200));
  EXPECT_EQ(popup->findChild<QPushButton*>("closeBtn")->text(), "Kapat");
  auto* dismiss = popup->findChild<QPushButton*>("dismissBtn");
  EXPECT_TRUE(dismiss->text().isEmpty());

  // The blank button hides it and the window answers again; the quit still comes.
  QTest::mouseClick(dismiss, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return w.findChild<QWidget*>("errorPopup") == nullptr; }, 5s));
  EXPECT_TRUE(w.loginButton()->isEnabled());
  EXPECT_FALSE(gui::quitting());
  ASSERT_TRUE(test::waitUntil([] { return gui::quitting(); }, 15s));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 5s);
  EXPECT_LT(waited, 12s);  // only catches a hang
}

TEST_F(LauncherWindowTest, KapatQuitsAtOnce) {
  pointAt(test::closedPort());
  LauncherWindow& w = open(std::make_shared<FailingGuard>());
  QPushButton* close = nullptr;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (close = w.findChild<QPushButton*>("closeBtn")) != nullptr && close->isVisible(); }, 10s));
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(gui::quitting());
}

TEST_F(LauncherWindowTest, SiteStartsTheOpenerFromPathWithoutWaiting) {
  if (!test::siteOpenerOnPath) {
    GTEST_SKIP() << "the opener found on PATH is xdg-open, a POSIX system's; Windows opens the site through the shell";
  }
  pointAt(test::closedPort());
  // A stand-in opener on PATH that records its arguments and lingers, as a browser would; a
  // planted one in the game folder must never run.
  const test::TempDir tools;
  const std::string opener =
      tools.write("xdg-open", "#!/bin/sh\necho \"$@\" >> '" + game.file("opened") + "'\nsleep 2\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::string planted = game.write("xdg-open", "#!/bin/sh\necho planted >> opened\n");
  std::filesystem::permissions(planted, std::filesystem::perms::owner_all);
  std::optional<ScopedEnvironmentVariable> path;
  path.emplace("PATH", ".:" + tools.path().string() + ":" + environmentVariable("PATH").value_or(""));

  LauncherWindow& w = open();
  const auto start = std::chrono::steady_clock::now();
  QTest::mouseClick(w.siteButton(), Qt::LeftButton);
  QTest::mouseClick(w.siteButton(), Qt::LeftButton);
  const bool both = test::waitUntil(
      [&] {
        std::ifstream in(game.file("opened"));
        return std::count(std::istreambuf_iterator<char>(in), {}, '\n') == 2;
      },
      10s);
  path.reset();
  ASSERT_TRUE(both);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);  // the second press did not wait for the first
  std::ifstream in(game.file("opened"));
  const std::string expected = std::string(build::siteURL) + "\n";
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected + expected);
}

// With no opener on PATH the site cannot be opened: the window says why in an overlay that takes
// its input until OK, and then answers again, the login server's status as it was.
TEST_F(LauncherWindowTest, ASiteThatCannotBeOpenedIsShownAndTheWindowGoesOn) {
  test::LoopbackListener server;
  pointAt(server.port());
  LauncherWindow& w = open();
  ASSERT_TRUE(statusIs("Açık"));
  const test::TempDir noTools;
  std::optional<ScopedEnvironmentVariable> path;
  path.emplace("PATH", noTools.path().string());
  QTest::mouseClick(w.siteButton(), Qt::LeftButton);
  QWidget* overlay = nullptr;
  const bool shown = test::waitUntil(
      [&] { return (overlay = w.findChild<QWidget*>("informationDialog")) != nullptr && overlay->isVisible(); }, 10s);
  path.reset();
  ASSERT_TRUE(shown);

  EXPECT_EQ(overlay->findChild<QLabel*>("title")->text(), "Hata");
  const std::string message = overlay->findChild<QLabel*>("message")->text().toStdString();
  EXPECT_TRUE(message.starts_with("Site açılamadı: exec: ") && message.ends_with(": not found in PATH")) << message;
  EXPECT_FALSE(w.siteButton()->isEnabled());
  EXPECT_EQ(w.serverStatusText()->text(), "Açık");

  QTest::mouseClick(overlay->findChild<QPushButton*>("okBtn"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return w.findChild<QWidget*>("informationDialog") == nullptr; }, 5s));
  EXPECT_TRUE(w.siteButton()->isEnabled());
  EXPECT_TRUE(w.siteButton()->hasFocus());
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(gui::quitting());
}

// From the keyboard as on any desktop: the first button has the focus and shows it before a key
// is pressed, Tab moves it, Return and Enter press the focused button, Escape closes nothing.
TEST_F(LauncherWindowTest, TheKeyboardWorksTheWindow) {
  for (const Qt::Key press : {Qt::Key_Return, Qt::Key_Enter}) {
    gui::resetQuitForTesting();
    pointAt(test::closedPort());
    LauncherWindow& w = open();
    ASSERT_TRUE(test::waitUntil([&] { return w.loginButton()->hasFocus(); }, 10s));
    EXPECT_TRUE(w.testAttribute(Qt::WA_KeyboardFocusChange));  // the focus is drawn, as after a Tab
    QTest::keyClick(&w, Qt::Key_Tab);
    EXPECT_TRUE(w.siteButton()->hasFocus());
    QTest::keyClick(&w, Qt::Key_Tab);
    EXPECT_TRUE(w.loginButton()->hasFocus());  // the two buttons, in turn
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(gui::quitting());
    QTest::keyClick(w.loginButton(), press);
    ASSERT_TRUE(test::waitUntil([&] { return w.updaterWindow() != nullptr && !w.isVisible(); }, 10s)) << press;
    ASSERT_TRUE(test::waitUntil([&] { return guard->monitorStarted.load(); }, 10s));
    window.reset();
  }
}

// The error popup from the keyboard: its "Kapat" has the focus; Escape does not hide it; Tab
// reaches the blank button, whose name a screen reader says, and Return on it hides the popup and
// gives the focus back; Return on "Kapat" quits.
TEST_F(LauncherWindowTest, TheErrorPopupAnswersTheKeyboard) {
  pointAt(test::closedPort());
  LauncherWindow& w = open(std::make_shared<FailingGuard>());
  QPushButton* close = nullptr;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (close = w.findChild<QPushButton*>("closeBtn")) != nullptr && close->hasFocus(); }, 10s));
  auto* dismiss = w.findChild<QPushButton*>("dismissBtn");
  EXPECT_EQ(dismiss->accessibleName(), "Gizle");
  QTest::keyClick(close, Qt::Key_Escape);
  EXPECT_NE(w.findChild<QWidget*>("errorPopup"), nullptr);
  QTest::keyClick(close, Qt::Key_Tab);
  ASSERT_TRUE(dismiss->hasFocus());
  QTest::keyClick(dismiss, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return w.findChild<QWidget*>("errorPopup") == nullptr; }, 5s));
  EXPECT_TRUE(w.loginButton()->hasFocus());
  EXPECT_FALSE(gui::quitting());

  window.reset();
  LauncherWindow& again = open(std::make_shared<FailingGuard>());
  ASSERT_TRUE(test::waitUntil(
      [&] { return (close = again.findChild<QPushButton*>("closeBtn")) != nullptr && close->hasFocus(); }, 10s));
  QTest::keyClick(close, Qt::Key_Return);
  EXPECT_TRUE(gui::quitting());
}

// What a screen reader is told: each widget's role and the text it shows, the status as it is now.
TEST_F(LauncherWindowTest, ScreenReadersGetTheTextsShown) {
  test::LoopbackListener server;
  pointAt(server.port());
  LauncherWindow& w = open();
  EXPECT_EQ(test::accessible(w.loginButton()), std::make_pair(QAccessible::Button, QString("Oyunu Başlat")));
  EXPECT_EQ(test::accessible(w.siteButton()), std::make_pair(QAccessible::Button, QString("Site")));
  EXPECT_EQ(test::accessible(w.findChild<QLabel*>("statusTitle")),
            std::make_pair(QAccessible::StaticText, QString("Sunucu Durumu:")));
  ASSERT_TRUE(statusIs("Açık"));
  // A live status line, heard with what stands before it.
  EXPECT_EQ(test::accessible(w.serverStatusText()),
            std::make_pair(QAccessible::Notification, QString("Sunucu Durumu: Açık")));
  const QString message = "Koruma modülü başlatılamadı.\nLauncher kapatılıyor.";
  gui::showWideErrorPopup(&w, message);
  test::expectPopupToldWhole(w.findChild<QWidget*>("errorPopup"), QAccessible::AlertMessage, "Hata", message,
                             "closeBtn");
}

TEST_F(LauncherWindowTest, LongMessageWrapsWithinThePanel) {
  QWidget host;
  host.resize(700, 500);
  auto* content = new QWidget(&host);
  content->setObjectName("content");
  host.show();
  const QString message = QString("uzun bir hata iletisi ").repeated(40) + "\nLauncher kapatılıyor.";
  gui::showWideErrorPopup(&host, message);
  auto* popup = host.findChild<QWidget*>("errorPopup");
  ASSERT_NE(popup, nullptr);
  auto* panel = popup->findChild<QWidget*>("panel");
  EXPECT_EQ(panel->width(), 500);
  EXPECT_GT(panel->height(), 200);  // grown for the wrapped text, not widened
  EXPECT_LE(panel->height(), 500);
}

}  // namespace
}  // namespace zentaria
