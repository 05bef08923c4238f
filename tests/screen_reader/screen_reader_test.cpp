// What a screen reader speaks of both windows and both overlays: the launcher's real widgets on a
// real X display, with Orca listening on an accessibility bus of the test's own (see
// with-screen-reader, which starts it and names its log). Each test waits until Orca has spoken
// what a sighted player reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "../gui/gui_testing.h"
#include "../process/fake_games.h"
#include "core/environment.h"
#include "gui/launcher_window.h"
#include "gui/popups.h"
#include "gui/theme.h"
#include "gui/updater_window.h"
#include "process/child_process.h"
#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "support/working_dir.h"

namespace zentaria {
namespace {

using namespace std::chrono_literals;

// What Orca speaks from now on: the "SPEECH OUTPUT" lines its debug log gains.
class Spoken {
 public:
  Spoken() : path_(std::getenv("ZENTARIA_SPOKEN_LOG")), read_(grownSince(0).size()) {}

  // Every text spoken since the object was made, one per element.
  const std::vector<std::string>& texts() const {
    const std::string grown = grownSince(read_);
    const std::size_t complete = grown.rfind('\n');  // a line still being written waits
    if (complete == std::string::npos) return texts_;
    std::istringstream lines(grown.substr(0, complete + 1));
    read_ += complete + 1;
    const std::string mark = "SPEECH OUTPUT: '";
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find(mark);
      if (at == std::string::npos) continue;
      // A text of several lines ends on a later line; its first is enough to find it by.
      const std::size_t begin = at + mark.size();
      const std::size_t end = line.rfind('\'');
      texts_.push_back(line.substr(begin, end > begin ? end - begin : std::string::npos));
    }
    return texts_;
  }

  // Whether Orca speaks a text that holds `part` within 60 s (it lags under the sanitizers). The
  // event loop waits meanwhile, woken by each write to the log: Orca asks the launcher about each
  // event it is sent, and those questions are answered at once only while the loop waits rather
  // than sleeps. (Events are processed here rather than in a loop of their own, which would
  // return at once once the launcher has quit.)
  bool heard(const std::string& part) const {
    const QDeadlineTimer deadline(60s);
    QFileSystemWatcher log({QString::fromStdString(path_)});
    QTimer end;
    end.start(60s);  // wakes the wait at the deadline
    while (index(part) < 0) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
  }

  // The place among texts() of the first that holds `part`, or -1.
  int index(const std::string& part) const {
    const std::vector<std::string>& spoken = texts();
    for (std::size_t i = 0; i < spoken.size(); ++i) {
      if (spoken[i].find(part) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }

  std::string all() const {
    std::string joined;
    for (const std::string& text : texts()) joined += "\n  " + text;
    return joined;
  }

 private:
  std::string grownSince(std::size_t offset) const {
    std::ifstream log(path_, std::ios::binary);
    log.seekg(static_cast<std::streamoff>(offset));
    return {std::istreambuf_iterator<char>(log), {}};
  }

  std::string path_;
  mutable std::size_t read_;  // how much of the log texts_ holds
  mutable std::vector<std::string> texts_;
};

class ScreenReaderTest : public test::GuiTest {
 protected:
  // An update server that serves `manifest`, which each test writes.
  ScreenReaderTest() : cwd(game.path()) {
    http.server().Get("/filelist.json", [this](const httplib::Request&, httplib::Response& r) {
      r.set_content(manifest, "application/json");
    });
    http.start();
  }

  // Publishes a manifest of `names` (see manifestOfNames) and points launcher.ini at the server.
  void publish(const std::vector<std::string>& names) {
    manifest = test::manifestOfNames(names, http.url(""));
    game.write("launcher.ini", "[Server]\nBaseURL = " + http.url("") + "\n");
  }

  gui::LauncherApp& launcherApp(std::shared_ptr<GameGuard> guard) {
    app.emplace(
        gui::LauncherApp{*qobject_cast<QApplication*>(QCoreApplication::instance()), std::nullopt, std::move(guard)});
    return *app;
  }

  test::TempDir game;
  test::WorkingDirectory cwd;
  Spoken spoken;
  std::string manifest;
  test::HttpServer http;  // after what its handler reads
  std::optional<gui::LauncherApp> app;
};

class FailingGuard final : public GameGuard {
 public:
  Status startupCheck() override { return fail("Koruma modülü başlatılamadı.\nLauncher kapatılıyor."); }
  void startMonitor(StatusSink&, std::function<void()>) override {}
};

// The login server's status is heard each time it is shown, with what stands before it.
TEST_F(ScreenReaderTest, TheLoginServersStatusIsHeard) {
  test::LoopbackListener up;
  const struct {
    std::string ini;
    std::string heard;
  } cases[] = {
      {"[LOGIN_SERVER]\nIP_0 = 127.0.0.1\nPort_0 = " + std::to_string(test::closedPort()) + "\n",
       "Sunucu Durumu: Kapalı"},
      {"[LOGIN_SERVER]\nIP_0 = 127.0.0.1\nPort_0 = " + std::to_string(up.port()) + "\n", "Sunucu Durumu: Açık"},
      {"[Server]\n", "Sunucu Durumu: Yapılandırma Hatası"},
  };
  for (const auto& c : cases) {
    game.write("launcher.ini", c.ini);
    std::unique_ptr<gui::LauncherWindow> window(
        gui::openLauncherWindow(launcherApp(std::make_shared<DefaultGameGuard>())));
    EXPECT_TRUE(spoken.heard(c.heard)) << c.heard << " is not among" << spoken.all();
  }
}

// A start-up check that fails shows "Hata", which is heard with its message before the launcher
// quits; its buttons are heard as focus moves between them.
TEST_F(ScreenReaderTest, TheErrorPopupIsHeardWithItsMessage) {
  game.write("launcher.ini", "[LOGIN_SERVER]\nIP_0 = 127.0.0.1\nPort_0 = " + std::to_string(test::closedPort()) + "\n");
  std::unique_ptr<gui::LauncherWindow> window(gui::openLauncherWindow(launcherApp(std::make_shared<FailingGuard>())));
  ASSERT_TRUE(spoken.heard("Koruma modülü başlatılamadı.")) << spoken.all();
  EXPECT_GE(spoken.index("Hata"), 0) << spoken.all();
  ASSERT_TRUE(spoken.heard("Kapat")) << spoken.all();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(spoken.heard("Gizle")) << spoken.all();
  EXPECT_TRUE(test::waitUntil([] { return gui::quitting(); }, 15s));
}

// The sync's status is heard without a word for each of many files: its first text, at most one
// every two seconds, and its end; "Uyarı" is heard with its message; the bar is named.
TEST_F(ScreenReaderTest, TheUpdaterIsHeardFromTheFirstStatusToTheEnd) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("f" + std::to_string(i));
    game.write(names.back(), names.back());  // up to date
  }
  publish(names);

  gui::UpdaterWindow window(launcherApp(std::make_shared<DefaultGameGuard>()));
  window.show();
  window.activateWindow();  // as a window manager would: a screen reader follows the active window
  ASSERT_TRUE(spoken.heard("Zentaria Güncelleyici")) << spoken.all();
  const auto start = std::chrono::steady_clock::now();
  window.startUpdateTask();
  ASSERT_TRUE(spoken.heard("Güncel! Oyuna hazırsın.")) << spoken.all();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("synced and heard in %.1f s\n", seconds);
  int statuses = 0;
  for (const std::string& text : spoken.texts()) statuses += text.find("Güncel: f") != std::string::npos ? 1 : 0;
  EXPECT_LE(statuses, 2 + static_cast<int>(seconds / 2)) << spoken.all();

  gui::showInformation(&window, "Uyarı", "Maksimum oyun sayısına (2) ulaşıldı.\nYeni oyun başlatılamaz.");
  EXPECT_TRUE(spoken.heard("Maksimum oyun sayısına (2) ulaşıldı.")) << spoken.all();
  EXPECT_GE(spoken.index("Uyarı"), 0) << spoken.all();
  EXPECT_EQ(window.progress()->accessibleName(), "İlerleme");
}

// How the player came to the moment a popup appears: what the last input was.
enum class Input { Mouse, Keyboard };

// A start-up check that waits until the test lets it fail.
class HeldFailingGuard final : public GameGuard {
 public:
  Status startupCheck() override {
    released.get_future().wait();
    return fail("Koruma modülü başlatılamadı.\nLauncher kapatılıyor.");
  }
  void startMonitor(StatusSink&, std::function<void()>) override {}
  std::promise<void> released;
};

class PopupHeardTest : public ScreenReaderTest, public testing::WithParamInterface<Input> {
 protected:
  // Presses `button` the way the case's player does.
  void press(QPushButton* button) {
    if (GetParam() == Input::Mouse) {
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      QTest::keyClick(button, Qt::Key_Return);
    }
  }

  // What was spoken since `since` holds the popup's title and its message before its focused
  // button, and the message once: the popup has been heard whole once `after` (what the player
  // does next) is heard too.
  void expectHeardWhole(const Spoken& since, const std::string& title, const std::string& message,
                        const std::string& button, const std::function<void()>& next, const std::string& after) {
    ASSERT_TRUE(since.heard(button)) << since.all();
    next();
    ASSERT_TRUE(since.heard(after)) << since.all();
    const int heardMessage = since.index(message);
    ASSERT_GE(heardMessage, 0) << since.all();
    EXPECT_LE(since.index(title), heardMessage) << since.all();
    EXPECT_LE(heardMessage, since.index(button)) << since.all();
    int times = 0;
    for (const std::string& text : since.texts()) times += text.find(message) != std::string::npos ? 1 : 0;
    EXPECT_EQ(times, 1) << since.all();
  }
};

// The instance limit, reached with "Oyna" from the mouse or the keyboard, is heard with its
// title and its message before its button.
TEST_P(PopupHeardTest, TheInstanceLimitIsHeardWhole) {
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release"));
  std::vector<ChildProcess> running;
  for (const char* where : {"one/Zentar.exe", "two/Zentar.exe"}) {
    running.push_back(std::move(*ChildProcess::start(test::installFakeGame(game.path(), where), {})));
  }
  publish({});
  gui::UpdaterWindow window(launcherApp(std::make_shared<DefaultGameGuard>()));
  window.show();
  window.activateWindow();
  window.startUpdateTask();
  ASSERT_TRUE(spoken.heard("Oyna")) << spoken.all();  // focused once synced
  const Spoken since;
  press(window.playButton());
  expectHeardWhole(
      since, "Uyarı", "Maksimum oyun sayısına (2) ulaşıldı.", "OK push button",
      [&] { QTest::keyClick(window.findChild<QPushButton*>("okBtn"), Qt::Key_Escape); }, "Oyna push button");
  game.write("release", "");
  for (ChildProcess& started : running) EXPECT_EQ(started.wait().value(), 0);
}

// The error popup, appearing after the player has moved the focus to "Site" with the mouse or the
// keyboard, is heard with its title and its message before its button.
TEST_P(PopupHeardTest, TheErrorPopupIsHeardWhole) {
  game.write("launcher.ini", "[LOGIN_SERVER]\nIP_0 = 127.0.0.1\nPort_0 = " + std::to_string(test::closedPort()) + "\n");
  auto guard = std::make_shared<HeldFailingGuard>();
  std::unique_ptr<gui::LauncherWindow> window(gui::openLauncherWindow(launcherApp(guard)));
  ASSERT_TRUE(spoken.heard("Oyunu Başlat")) << spoken.all();
  if (GetParam() == Input::Mouse) {
    // Pressed on "Site" and let go beside it: the focus moves there, and the site is not opened.
    QPushButton* site = window->siteButton();
    QTest::mousePress(site, Qt::LeftButton);
    ASSERT_TRUE(spoken.heard("Site")) << spoken.all();
    QTest::mouseRelease(site, Qt::LeftButton, {}, QPoint(-20, -20));
  } else {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(spoken.heard("Site")) << spoken.all();
  }
  const Spoken since;
  guard->released.set_value();
  expectHeardWhole(
      since, "Hata", "Koruma modülü başlatılamadı.", "Kapat push button",
      [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }, "Gizle push button");
  EXPECT_TRUE(test::waitUntil([] { return gui::quitting(); }, 15s));
}

INSTANTIATE_TEST_SUITE_P(Inputs, PopupHeardTest, testing::Values(Input::Mouse, Input::Keyboard),
                         [](const testing::TestParamInfo<Input>& input) {
                           return input.param == Input::Mouse ? "Mouse" : "Keyboard";
                         });

// A sync that fails is heard with its reason.
TEST_F(ScreenReaderTest, AFailedSyncIsHeardWithItsReason) {
  publish({"missing"});  // not on the server
  gui::UpdaterWindow window(launcherApp(std::make_shared<DefaultGameGuard>()));
  window.show();
  window.activateWindow();
  window.startUpdateTask();
  EXPECT_TRUE(spoken.heard("indirme hatası (missing): sunucu hatası: 404 Not Found")) << spoken.all();
}

}  // namespace
}  // namespace zentaria

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv("ZENTARIA_SPOKEN_LOG") == nullptr) {
    std::fprintf(stderr, "run it through with-screen-reader, which starts the screen reader it listens to\n");
    return 2;
  }
  QApplication application(argc, argv);
  zentaria::gui::theme::install();
  return RUN_ALL_TESTS();
}
