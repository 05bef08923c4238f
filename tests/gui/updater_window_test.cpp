#include "gui/updater_window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

#include "../process/fake_games.h"
#include "core/environment.h"
#include "gui/popups.h"
#include "gui/theme.h"
#include "gui_testing.h"
#include "process/child_process.h"
#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/platform.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"
#include "support/working_dir.h"
#include "updater/folder_lock.h"

namespace zentaria {
namespace {

using namespace std::chrono_literals;
using gui::UpdaterWindow;

TEST(ProgressBarText, ShowsTheWholePercentageRoundedDown) {
  QProgressBar bar;
  bar.setRange(0, gui::ProgressBarSink::scale);
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0%"}, {1.0 / 3, "33%"}, {2.0 / 3, "66%"}, {0.29, "29%"}, {0.999, "99%"}, {1, "100%"}};
  for (const auto& c : cases) {
    gui::ProgressBarSink::setBarValue(bar, c.value);
    EXPECT_EQ(bar.text(), c.text) << c.value;
  }
}

// A game folder as the working directory, an update server and the updater window.
class UpdaterWindowTest : public test::GuiTest {
 protected:
  UpdaterWindowTest() : cwd(game.path()) {
    http.server().Get("/game/filelist.json", [this](const httplib::Request& request, httplib::Response& r) {
      manifestConnection = test::HttpServer::clientPort(request);
      r.status = manifestStatus;
      r.set_content(manifest, "application/json");
    });
    // A file whose content is its name (a letter), sent after a pause longer than many frames to
    // the sync's own connection (the manifest's, which never idles for the second the server
    // keeps it), which asks for one file at a time in its order; a request made ahead of the sync
    // on another connection is refused, so the sync fetches each file itself in its turn.
    http.server().Get(R"(/paced/(.))", [this](const httplib::Request& request, httplib::Response& r) {
      if (test::HttpServer::clientPort(request) != manifestConnection) {
        r.status = 503;
        return;
      }
      std::this_thread::sleep_for(200ms);
      r.set_content(request.matches[1].str(), "application/octet-stream");
    });
    http.server().Get("/slow/filelist.json", [this](const httplib::Request&, httplib::Response& r) {
      slowRequested = true;
      r.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(50ms);
        return sink.write(" ", 1);
      });
    });
    // A file that never ends: a byte now and then until the client goes away.
    http.server().Get("/held", [this](const httplib::Request&, httplib::Response& r) {
      r.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
        std::unique_lock lock(heldMutex);
        heldRequested = true;
        heldChanged.notify_all();
        if (!sink.write("x", 1)) {
          heldDisconnected = true;
          heldChanged.notify_all();
          return false;
        }
        heldChanged.wait_for(lock, 20ms, [this] { return heldStop; });  // pacing
        return !heldStop;
      });
    });
    http.start();
  }
  ~UpdaterWindowTest() override {
    {
      const std::lock_guard lock(heldMutex);
      heldStop = true;
    }
    heldChanged.notify_all();
  }
  // Waits until `condition` on the held file's state holds, for at most `limit`.
  bool heldState(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    std::unique_lock lock(heldMutex);
    return heldChanged.wait_for(lock, limit, condition);
  }
  void SetUp() override {
    test::expectNoForeignGames();
    unsetEnvironmentVariable("ZENTARIA_FAKE_RELEASE");
  }

  UpdaterWindow& open(const std::string& base = "/game", ManifestTrust trust = {}) {
    game.write("launcher.ini", "[Server]\nBaseURL = " + http.url(base) + "\n");
    app.emplace(gui::LauncherApp{*qobject_cast<QApplication*>(QCoreApplication::instance()), std::nullopt, guard,
                                 std::move(trust)});
    window = std::make_unique<UpdaterWindow>(*app);
    window->show();
    return *window;
  }

  bool statusIs(const QString& text) {
    return test::waitUntil([&] { return window->statusLabel()->text() == text; }, 10s);
  }

  // A manifest of `names`, each with its name as its content, served from `base` + "/" + name.
  std::string manifestOf(const std::vector<std::string>& names, const std::string& base) {
    return test::manifestOfNames(names, http.url(base));
  }

  // Runs the event loop until every value pending in the window's slots has been shown.
  static bool shownEverythingPending() {
    bool shown = false;
    gui::FrameSlot().post([&shown] { shown = true; });
    return test::waitUntil([&shown] { return shown; }, 10s);
  }

  test::TempDir game;
  test::WorkingDirectory cwd;
  // Before the server, whose threads use them until it is gone.
  std::mutex heldMutex;
  std::condition_variable heldChanged;
  bool heldRequested = false;
  bool heldDisconnected = false;
  bool heldStop = false;
  std::atomic<bool> slowRequested{false};
  std::atomic<int> manifestConnection{0};  // the client port of the last manifest request
  test::HttpServer http;
  std::string manifest = "{}";
  int manifestStatus = 200;
  std::shared_ptr<DefaultGameGuard> guard = std::make_shared<DefaultGameGuard>();
  std::optional<gui::LauncherApp> app;
  std::unique_ptr<UpdaterWindow> window;
};

// Entries slower than a frame each show their progress: three paced downloads read 0%, 33%, 66%
// and 100%, and their names in turn.
TEST_F(UpdaterWindowTest, SyncedFilesUnlockPlay) {
  manifest = manifestOf({"a", "b", "c"}, "/paced");
  UpdaterWindow& w = open();
  EXPECT_EQ(w.statusLabel()->text(), "Dosyalar kontrol ediliyor...");
  EXPECT_EQ(w.progress()->text(), "0%");
  EXPECT_FALSE(w.playButton()->isEnabled());
  EXPECT_EQ(w.playButton()->text(), "Oyna");
  EXPECT_FALSE(w.playButton()->icon().isNull());
  EXPECT_EQ(w.size(), QSize(700, 500));
  QApplication::processEvents();
  EXPECT_EQ(w.childAt(w.playButton()->mapTo(&w, w.playButton()->rect().center())), w.playButton());
  EXPECT_EQ(w.childAt(w.statusLabel()->mapTo(&w, w.statusLabel()->rect().center())), w.statusLabel());

  std::vector<QString> shown;
  QObject::connect(w.progress(), &QProgressBar::valueChanged, [&] { shown.push_back(w.progress()->text()); });
  w.startUpdateTask();
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(statusIs(QString("İndiriliyor: ") + name));
  ASSERT_TRUE(statusIs("Güncel! Oyuna hazırsın."));
  EXPECT_TRUE(w.playButton()->isEnabled());
  EXPECT_EQ(shown, (std::vector<QString>{"33%", "66%", "100%"}));
  EXPECT_EQ(test::readFile(game.path() / "b"), "b");
}

// Thousands of entries faster than frames: the window shows only some of their values, and the
// sync's last word is its own: the success text with the bar at 100%, or the failure with no
// older status after it.
TEST_F(UpdaterWindowTest, AFastSyncShowsItsEndLast) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    names.push_back("f" + std::to_string(i));
    game.write(names.back(), names.back());
  }
  for (const bool fails : {false, true}) {
    if (fails) names.push_back("missing");
    manifest = manifestOf(names, "/none");
    UpdaterWindow& w = open();
    int values = 0;
    QObject::connect(w.progress(), &QProgressBar::valueChanged, [&values] { ++values; });
    w.startUpdateTask();
    const QString end = fails ? "indirme hatası (missing): " : "Güncel! Oyuna hazırsın.";
    ASSERT_TRUE(test::waitUntil([&] { return w.statusLabel()->text().startsWith(end); }, 60s))
        << w.statusLabel()->text().toStdString();
    EXPECT_EQ(w.progress()->text(), fails ? "99%" : "100%");
    EXPECT_LT(values, 3000 / 4);
    ASSERT_TRUE(shownEverythingPending());
    EXPECT_TRUE(w.statusLabel()->text().startsWith(end)) << w.statusLabel()->text().toStdString();
    EXPECT_EQ(w.playButton()->isEnabled(), !fails);
  }
}

// A status longer than the window is wide wraps inside it, at blanks or, in a word too long for a
// line, anywhere; the window keeps its size and can still be made smaller. A short one is one
// line, as wide as its text.
TEST_F(UpdaterWindowTest, ALongStatusWrapsInsideTheWindow) {
  UpdaterWindow& w = open();
  QLabel& label = *w.statusLabel();
  const auto fits = [&] {
    QApplication::processEvents();
    const QRect inWindow(label.mapTo(&w, QPoint(0, 0)), label.size());
    return w.rect().contains(inWindow);
  };
  const QString sentences = QString::fromUtf8(
      "filelist JSON hatası: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
      "while parsing value - invalid literal; last read: '<'; and then some more words to make it wider still");
  const QString word = "https://updates.example/" + QString(300, 'x');
  for (const QString& text : {sentences, word}) {
    label.setText(text);
    ASSERT_TRUE(fits()) << text.toStdString();
    EXPECT_EQ(w.size(), QSize(700, 500));
    EXPECT_LE(w.minimumSizeHint().width(), 700);
    EXPECT_GE(label.height(), 2 * label.fontMetrics().height()) << text.toStdString();  // wrapped
    w.resize(450, 400);
    ASSERT_TRUE(fits()) << text.toStdString();
    EXPECT_EQ(w.size(), QSize(450, 400));
    w.resize(700, 500);
  }
  // Wider than the column's other rows and narrower than the window: the column is as wide as it.
  const QString line = QString::fromUtf8("Kontrol ediliyor: data/haritalar/kuzey-dağları-bölge-3.pak");
  label.setText(line);
  ASSERT_TRUE(fits());
  QApplication::processEvents();  // the column's own layout follows its row's
  EXPECT_EQ(label.width(), label.sizeHint().width());
  EXPECT_NEAR(label.width(), label.fontMetrics().horizontalAdvance(line), 4);
  EXPECT_LT(label.height(), 2 * label.fontMetrics().height());
}

// The percentage reads at 4.5:1 or better against what is behind it, wherever the style draws it,
// over dark artwork: the bar is drawn with and without its text, and in each half of the bar
// where text is, its strongest pixel is measured against the same pixel without it (with the bar
// half full, the text stands over both parts of the bar).
TEST_F(UpdaterWindowTest, ThePercentageReadsOverDarkArtwork) {
  QImage artwork(700, 500, QImage::Format_RGB32);
  artwork.fill(QColor(48, 64, 80));
  ASSERT_TRUE(artwork.save(QString::fromStdString((game.path() / "main.png").string()), "PNG"));
  UpdaterWindow& w = open();
  QProgressBar& bar = *w.progress();
  const QRect area(bar.mapTo(&w, QPoint()), bar.size());
  for (const double value : {0.0, 0.5, 1.0}) {
    gui::ProgressBarSink::setBarValue(bar, value);
    bar.setTextVisible(true);
    const QImage text = w.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    bar.setTextVisible(false);
    const QImage plain = w.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(text.size(), plain.size());
    double strongest[2] = {0, 0};
    bool drawn[2] = {false, false};
    for (int y = 0; y < text.height(); ++y) {
      for (int x = 0; x < text.width(); ++x) {
        if (text.pixel(x, y) == plain.pixel(x, y)) continue;
        const int half = x < text.width() / 2 ? 0 : 1;
        drawn[half] = true;
        strongest[half] = std::max(strongest[half], test::contrast(text.pixel(x, y), plain.pixel(x, y)));
      }
    }
    ASSERT_TRUE(drawn[0] || drawn[1]) << "no text at " << value;
    for (const int half : {0, 1}) {
      if (drawn[half]) {
        EXPECT_GE(strongest[half], 4.5) << "at " << value << ", half " << half;
      }
    }
  }
  bar.setTextVisible(true);
}

// The status reads at 4.5:1 or better, and the heading (large text) at 3:1, over a dark picture
// and where there is none: a missing or undecodable main.png leaves the theme's backdrop behind
// them, not the platform's window colour.
TEST_F(UpdaterWindowTest, TheTextsReadWithAndWithoutArtwork) {
  for (const test::Backdrop& backdrop : test::backdrops(gui::theme::backdrop)) {
    SCOPED_TRACE(backdrop.name);
    std::filesystem::remove(game.path() / "main.png");
    if (backdrop.picture) game.write("main.png", *backdrop.picture);
    testing::internal::CaptureStdout();  // the undecodable picture's line
    UpdaterWindow& w = open();
    (void)testing::internal::GetCapturedStdout();
    const struct {
      QLabel* label;
      double least;
    } texts[] = {{w.statusLabel(), 4.5}, {w.findChild<QLabel*>("title"), 3.0}};
    for (const auto& t : texts) {
      const test::TextOverBackground seen = test::textOverBackground(w, *t.label);
      EXPECT_GE(seen.contrast, t.least) << t.label->text().toStdString();
      EXPECT_EQ(seen.behind, backdrop.behind) << seen.behind.name().toStdString();
    }
    window.reset();
  }
}

// Whatever the status's length, the column keeps its margin from the picture's edges on both
// sides, centred, and the status is never wider than the column: one wider than the room there
// wraps inside it, and the column is then as wide as the room, at the window's size and at one
// smaller that still holds the column's least width and its margins on every style (below that
// the margins give way first: the window can still be made smaller, as above).
TEST_F(UpdaterWindowTest, TheStatusKeepsTheColumnAndItsMarginsAtEveryLength) {
  UpdaterWindow& w = open();
  QLabel& label = *w.statusLabel();
  auto* column = w.findChild<QWidget*>("ui");
  auto* content = w.findChild<QWidget*>("content");
  const int margin = gui::theme::columnMargin;
  const QString shortText = "Güncel! Oyuna hazırsın.";
  const QString line = QString::fromUtf8("Kontrol ediliyor: data/haritalar/kuzey-dağları-bölge-3.pak");
  const QString sentences = QString::fromUtf8(
      "indirme hatası (data/x.pak): dosya oluşturulamadı: open C:\\Oyunlar\\Zentaria Çevrimiçi\\data\\x.pak: "
      "Access is denied (oyunu yazma izniniz olan bir klasörden çalıştırın)");
  const QString word = "https://updates.example/" + QString(300, 'x');
  const QString megabyte(1 << 20, 'B');
  for (const QSize size : {QSize(700, 500), QSize(560, 460)}) {
    w.resize(size);
    ASSERT_TRUE(test::waitUntil([&] { return w.size() == size; }, 10s));  // a window system may take its time
    for (const QString* text : {&shortText, &line, &sentences, &word, &megabyte}) {
      SCOPED_TRACE(text->left(40).toStdString() + " at " + std::to_string(size.width()));
      label.setText(*text);
      QApplication::processEvents();
      QApplication::processEvents();  // the column's own layout follows its row's
      const QRect inContent(column->mapTo(content, QPoint()), column->size());
      const int left = inContent.left();
      const int right = content->width() - inContent.right() - 1;
      EXPECT_GE(left, margin);
      EXPECT_GE(right, margin);
      EXPECT_NEAR(left, right, 1);
      EXPECT_GE(inContent.top(), margin);
      EXPECT_GE(content->height() - inContent.bottom() - 1, margin);
      EXPECT_EQ(label.width(), column->width());  // the column's width, never more
      EXPECT_GE(label.x(), 0);
      EXPECT_EQ(w.size(), size);
      const int room = content->width() - 2 * margin;
      if (label.sizeHint().width() > room) {
        EXPECT_EQ(column->width(), room);
        EXPECT_GE(label.height(), 2 * label.fontMetrics().height());
      } else {
        EXPECT_GE(label.width(), label.sizeHint().width());
        EXPECT_LT(label.height(), 2 * label.fontMetrics().height());
      }
    }
  }
}

TEST_F(UpdaterWindowTest, FailedSyncShowsWhyAndKeepsPlayDisabled) {
  manifest = "<html>404</html>";
  manifestStatus = 404;
  UpdaterWindow& w = open();
  w.startUpdateTask();
  ASSERT_TRUE(test::waitUntil([&] { return w.statusLabel()->text().startsWith("filelist JSON hatası: "); }, 10s))
      << w.statusLabel()->text().toStdString();
  EXPECT_FALSE(w.playButton()->isEnabled());  // the failure's text and the button's state come in one piece
}

// What the server says reaches the window as one line: a line feed in a name and an ill-formed
// byte quoted by the decoder are shown as U+FFFD.
TEST_F(UpdaterWindowTest, TextsFromTheServerStayOneCleanLine) {
  const struct {
    std::string manifest;
    QString shown;
  } cases[] = {
      {R"({"files":[{"name":"two\nlines","path":"../x"}]})",
       QString::fromUtf8("indirme hatası (two\uFFFDlines): dosya yolu reddedildi: ../x")},
      {"\xFF\xFE{}", QString::fromUtf8("filelist JSON hatası: [json.exception.parse_error.101] parse error at line 1, "
                                       "column 1: syntax error while parsing value - invalid literal; last read: "
                                       "'\uFFFD'")},
  };
  for (const auto& c : cases) {
    manifest = c.manifest;
    UpdaterWindow& w = open();
    w.startUpdateTask();
    ASSERT_TRUE(statusIs(c.shown)) << w.statusLabel()->text().toStdString();
  }
}

// A name or an address a megabyte long, one unbroken word (a kilobyte on the wire with gzip): the
// window shows its start and an ellipsis, the launcher's words around it stay, and the window is
// drawn and answers a close at once.
TEST_F(UpdaterWindowTest, AMegabyteWordNeitherFreezesNorFillsTheWindow) {
  const std::string word(1 << 20, 'A');
  const QString cut = QString(190, 'A') + QChar(0x2026) + QString(62, 'A');
  const struct {
    std::string entry;
    QString shown;
  } cases[] = {
      {R"({"name":")" + word + R"(","path":"../x"})", "indirme hatası (" + cut + "): dosya yolu reddedildi: ../x"},

      {R"({"name":"n","path":"n","sha256":"00","url":"ftp://x/)" + word + R"("})",
       R"(indirme hatası (n): indirme hatası: unsupported protocol scheme "ftp" in ")" + QString("ftp://x/") +
           QString(182, 'A') + QChar(0x2026) + QString(63, 'A') + "\""},
  };
  for (const auto& c : cases) {
    gui::resetQuitForTesting();
    manifest = R"({"files":[)" + c.entry + "]}";
    UpdaterWindow& w = open();
    w.startUpdateTask();
    ASSERT_TRUE(statusIs(QString::fromUtf8(c.shown.toUtf8()))) << w.statusLabel()->text().left(300).toStdString();
    const auto start = std::chrono::steady_clock::now();
    (void)w.grab();  // laid out and drawn
    QCoreApplication::postEvent(&w, new QCloseEvent);
    ASSERT_TRUE(test::waitUntil([] { return gui::quitting(); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  }
  // A text set on the label by any other way costs its layout no more.
  UpdaterWindow& w = open();
  w.statusLabel()->setText(QString(1 << 20, 'B'));
  const auto start = std::chrono::steady_clock::now();
  (void)w.grab();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// A launcher built with publisher keys shows a refused signature as any failed sync, and
// downloads nothing.
TEST_F(UpdaterWindowTest, ARefusedSignatureShowsInTheWindow) {
  manifest = manifestOf({"a"}, "/paced");
  UpdaterWindow& w = open("/game", ManifestTrust{{test::publicKeyOf(test::primaryKey)}});
  w.startUpdateTask();
  ASSERT_TRUE(statusIs("filelist imzası alınamadı: sunucu hatası: 404 Not Found"))
      << w.statusLabel()->text().toStdString();
  EXPECT_FALSE(w.playButton()->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(game.path() / "a"));
}

TEST_F(UpdaterWindowTest, ClosingDuringSyncEndsGamesAndQuitsAtOnce) {
  auto outside = ChildProcess::start(test::installFakeGame(game.path(), "elsewhere/Zentar.exe"), {});
  ASSERT_TRUE(outside.has_value());
  UpdaterWindow& w = open("/slow");
  w.startUpdateTask();
  ASSERT_TRUE(test::waitUntil([this] { return slowRequested.load(); }, 10s));  // the sync is under way
  const auto start = std::chrono::steady_clock::now();
  w.close();
  ASSERT_TRUE(test::waitUntil([] { return gui::quitting(); }, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);   // not waiting for the sync
  EXPECT_TRUE(test::endedByForce(outside->wait().value()));  // the games were ended first
  EXPECT_TRUE(w.isVisible());                                // the window never closes itself
}

// The player closes the window while the manifest arrives a byte at a time: the event loop itself
// ends (the close waits on nothing the transfer holds), with the transfer still under way.
TEST_F(UpdaterWindowTest, ClosingWhileTheManifestIsHeldEndsTheEventLoop) {
  UpdaterWindow& w = open("/slow");
  w.startUpdateTask();
  ASSERT_TRUE(test::waitUntil([this] { return slowRequested.load(); }, 10s));
  QTimer::singleShot(0, &w, [&w] { w.close(); });
  QTimer hangGuard;  // ends the loop only if the quit never comes
  hangGuard.setSingleShot(true);
  QObject::connect(&hangGuard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  hangGuard.start(30s);
  EXPECT_EQ(QApplication::exec(), 0);
}

// Another launcher syncs this folder: the window says so and waits, and closing it still quits
// at once.
TEST_F(UpdaterWindowTest, ClosingWhileAnotherSyncRunsQuitsAtOnce) {
  auto other = FolderLock::tryTake(game.path().string());
  ASSERT_TRUE(other.has_value() && other->has_value());
  UpdaterWindow& w = open();
  w.startUpdateTask();
  ASSERT_TRUE(statusIs("Başka bir güncelleme sürüyor, bekleniyor...")) << w.statusLabel()->text().toStdString();
  const auto start = std::chrono::steady_clock::now();
  w.close();
  ASSERT_TRUE(test::waitUntil([] { return gui::quitting(); }, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // not waiting for the other sync
}

// Closing the window in the middle of a download ends the transfer at once.
TEST_F(UpdaterWindowTest, ClosingMidDownloadEndsTheTransfer) {
  manifest = R"({"files":[{"name":"big","path":"big.pak","url":")" + http.url("/held") + R"(","sha256":"00"}]})";
  UpdaterWindow& w = open();
  w.startUpdateTask();
  ASSERT_TRUE(heldState([this] { return heldRequested; }, 10s));
  ASSERT_TRUE(statusIs("İndiriliyor: big"));
  w.close();
  ASSERT_TRUE(test::waitUntil([] { return gui::quitting(); }, 10s));
  EXPECT_TRUE(heldState([this] { return heldDisconnected; }, 10s));
}

// Once the sync has succeeded the focus is on "Oyna", drawn, so that Return plays; "Uyarı" takes
// Escape, Return and Enter as its button does, and gives the focus back to "Oyna".
TEST_F(UpdaterWindowTest, TheKeyboardPlays) {
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-outside"));
  std::vector<ChildProcess> running;
  for (const char* where : {"one/Zentar.exe", "two/Zentar.exe"}) {
    running.push_back(std::move(*ChildProcess::start(test::installFakeGame(game.path(), where), {})));
  }
  UpdaterWindow& w = open();
  EXPECT_FALSE(w.playButton()->hasFocus());  // disabled, it takes no focus
  w.startUpdateTask();
  ASSERT_TRUE(statusIs("Güncel! Oyuna hazırsın."));
  ASSERT_TRUE(test::waitUntil([&] { return w.playButton()->hasFocus(); }, 10s));
  EXPECT_TRUE(w.testAttribute(Qt::WA_KeyboardFocusChange));
  for (const Qt::Key dismiss : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(w.playButton(), Qt::Key_Return);  // two games run: the limit
    QWidget* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = w.findChild<QWidget*>("informationDialog")) != nullptr; }, 10s));
    auto* ok = dialog->findChild<QPushButton*>("okBtn");
    ASSERT_TRUE(test::waitUntil([&] { return ok->hasFocus(); }, 5s));
    QTest::keyClick(ok, dismiss);
    ASSERT_TRUE(test::waitUntil([&] { return w.findChild<QWidget*>("informationDialog") == nullptr; }, 5s)) << dismiss;
    EXPECT_TRUE(w.playButton()->hasFocus());
  }
  QTest::keyClick(&w, Qt::Key_Escape);  // nothing else closes on Escape: closing would end the games
  EXPECT_FALSE(gui::quitting());
  game.write("release-outside", "");
  for (ChildProcess& started : running) EXPECT_EQ(started.wait().value(), 0);

  // With no game running "Oyna" starts one; here there is none to start, and the status says so.
  QTest::keyClick(w.playButton(), Qt::Key_Enter);
  ASSERT_TRUE(statusIs(QString::fromStdString("Oyun başlatılamadı: ./Zentar.exe: " + test::fileNotFoundMessage())));
}

// What a screen reader is told of the updater window: the roles and the texts shown.
TEST_F(UpdaterWindowTest, ScreenReadersGetTheTextsShown) {
  manifest = manifestOf({"a"}, "/paced");
  UpdaterWindow& w = open();
  EXPECT_EQ(test::accessible(w.playButton()), std::make_pair(QAccessible::Button, QString("Oyna")));
  EXPECT_EQ(test::accessible(w.findChild<QLabel*>("title")),
            std::make_pair(QAccessible::StaticText, QString("Zentaria Güncelleyici")));
  EXPECT_EQ(test::accessible(w.progress()), std::make_pair(QAccessible::ProgressBar, QString("İlerleme")));
  w.startUpdateTask();
  ASSERT_TRUE(statusIs("Güncel! Oyuna hazırsın."));
  EXPECT_EQ(test::accessible(w.statusLabel()),
            std::make_pair(QAccessible::Notification, QString("Güncel! Oyuna hazırsın.")));
  const QString message = "Maksimum oyun sayısına (2) ulaşıldı.\nYeni oyun başlatılamaz.";
  gui::showInformation(&w, "Uyarı", message);
  test::expectPopupToldWhole(w.findChild<QWidget*>("informationDialog"), QAccessible::Dialog, "Uyarı", message,
                             "okBtn");
}

TEST_F(UpdaterWindowTest, MissingGameShowsTheStartFailure) {
  UpdaterWindow& w = open();
  w.playButton()->setEnabled(true);
  QTest::mouseClick(w.playButton(), Qt::LeftButton);
  ASSERT_TRUE(statusIs(QString::fromStdString("Oyun başlatılamadı: ./Zentar.exe: " + test::fileNotFoundMessage())));
}

TEST_F(UpdaterWindowTest, TwoRunningGamesRefuseAThird) {
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-outside"));
  std::vector<ChildProcess> running;
  for (const char* where : {"one/Zentar.exe", "two/ZENTAR.EXE"}) {
    running.push_back(std::move(*ChildProcess::start(test::installFakeGame(game.path(), where), {})));
  }
  test::installFakeGame(game.path(), "Zentar.exe");
  UpdaterWindow& w = open();
  w.playButton()->setEnabled(true);
  QTest::mouseClick(w.playButton(), Qt::LeftButton);
  QWidget* dialog = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (dialog = w.findChild<QWidget*>("informationDialog")) != nullptr; }, 10s));
  EXPECT_EQ(dialog->findChild<QLabel*>("title")->text(), "Uyarı");
  EXPECT_EQ(dialog->findChild<QLabel*>("message")->text(),
            "Maksimum oyun sayısına (2) ulaşıldı.\nYeni oyun başlatılamaz.");
  EXPECT_FALSE(w.findChild<QWidget*>("content")->isEnabled());
  EXPECT_EQ(countGameProcesses("Zentar.exe").value(), 2);
  EXPECT_EQ(w.statusLabel()->text(), "Dosyalar kontrol ediliyor...");

  QTest::mouseClick(dialog->findChild<QPushButton*>("okBtn"), Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return w.findChild<QWidget*>("informationDialog") == nullptr; }, 5s));
  game.write("release-outside", "");
  for (ChildProcess& started : running) EXPECT_EQ(started.wait().value(), 0);
}

TEST_F(UpdaterWindowTest, QuitsWhenTheSecondStartedGameEnds) {
  test::installFakeGame(game.path(), "Zentar.exe");
  UpdaterWindow& w = open();
  w.playButton()->setEnabled(true);
  for (const char* tag : {"first", "second"}) {
    setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file(std::string("release-") + tag));
    const int before = countGameProcesses("Zentar.exe").value();
    QTest::mouseClick(w.playButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return countGameProcesses("Zentar.exe").value() == before + 1; }, 10s));
  }
  game.write("release-first", "");
  // Once the first game's watcher has taken it out of the list, it has decided not to quit.
  ASSERT_TRUE(test::waitUntil([&] { return w.sessions().running().size() == 1; }, 10s));
  EXPECT_FALSE(gui::quitting());
  game.write("release-second", "");
  EXPECT_TRUE(test::waitUntil([] { return gui::quitting(); }, 10s));
}

// The real end, not just the flag: the event loop returns once the started game ends, and the
// window's close intercept (which would end every game) is not run on the way.
TEST_F(UpdaterWindowTest, EventLoopEndsWhenTheStartedGameEndsAndOtherGamesKeepRunning) {
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-outside"));
  auto outside = ChildProcess::start(test::installFakeGame(game.path(), "elsewhere/Zentar.exe"), {});
  ASSERT_TRUE(outside.has_value());
  test::installFakeGame(game.path(), "Zentar.exe");
  UpdaterWindow& w = open();
  w.playButton()->setEnabled(true);
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-started"));
  QTest::mouseClick(w.playButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return countGameProcesses("Zentar.exe").value() == 2; }, 10s));

  game.write("release-started", "");
  QTimer hangGuard;  // ends the loop only if the quit never comes
  hangGuard.setSingleShot(true);
  QObject::connect(&hangGuard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  hangGuard.start(15s);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(countGameProcesses("Zentar.exe").value(), 1);
  game.write("release-outside", "");
  EXPECT_EQ(outside->wait().value(), 0);
}

// The player closes the window while a started game and its siblings run: every game process has
// ended before the event loop returns, though the started game's own watcher would quit as soon
// as its game is gone.
TEST_F(UpdaterWindowTest, ClosingEndsEveryGameBeforeTheApplicationEnds) {
  setEnvironmentVariable("ZENTARIA_FAKE_RELEASE", game.file("release-never"));
  std::vector<ChildProcess> siblings;
  for (const char* where : {"plus/ZentarPlus.exe", "plus2/ZentarPlus.exe", "plus3/zenplus.exe"}) {
    auto sibling = ChildProcess::start(test::installFakeGame(game.path(), where), {});
    ASSERT_TRUE(sibling.has_value());
    siblings.push_back(std::move(*sibling));
  }
  test::installFakeGame(game.path(), "Zentar.exe");
  UpdaterWindow& w = open();
  w.playButton()->setEnabled(true);
  QTest::mouseClick(w.playButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return countGameProcesses("Zentar.exe").value() == 1; }, 10s));
  ASSERT_TRUE(test::waitUntil([&] { return countGameProcesses("ZentarPlus.exe").value() == 2; }, 10s));

  w.close();
  QTimer hangGuard;  // ends the loop only if the quit never comes
  hangGuard.setSingleShot(true);
  QObject::connect(&hangGuard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  hangGuard.start(15s);
  EXPECT_EQ(QApplication::exec(), 0);
  for (const std::string& name : processes) EXPECT_EQ(countGameProcesses(name).value(), 0) << name;
  for (ChildProcess& sibling : siblings) EXPECT_TRUE(test::endedByForce(sibling.wait().value()));
}

}  // namespace
}  // namespace zentaria
