// The second reference for the launcher's cold start in scripts/bench: the launcher window's
// content built the plainest way Qt offers, without any of the launcher's own work (no network
// library, no icon, no status task). What a window of text and a picture costs Qt at start
// (fontconfig, the text's shaping, decoding the picture, the accessibility bridge) is paid here
// too, so the launcher's ratio to it is its own overhead.
//
//   zentaria-bench-plain-launcher-window FONT_REGULAR FONT_BOLD    (main.png from the working directory)
#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

class Picture : public QWidget {
 public:
  Picture() : picture_("main.png") {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(rect(), picture_); }

 private:
  QPixmap picture_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) return 2;
  QFontDatabase::addApplicationFont(argv[1]);
  QFontDatabase::addApplicationFont(argv[2]);
  QFont font("DejaVu Sans");
  font.setPixelSize(14);
  QApplication::setFont(font);

  QWidget window;
  window.setWindowTitle("Plain Launcher Window");
  window.resize(700, 500);
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->addWidget(new QPushButton("Oyunu Başlat"));
  column->addWidget(new QPushButton("Site"));
  auto* status = new QWidget;
  auto* row = new QHBoxLayout(status);
  row->addWidget(new QLabel("Sunucu Durumu:"));
  auto* text = new QLabel("Kontrol ediliyor...");
  font.setBold(true);
  text->setFont(font);
  row->addWidget(text);
  column->addWidget(status, 0, Qt::AlignCenter);
  auto* centre = new QWidget;
  (new QGridLayout(centre))->addWidget(form, 0, 0, Qt::AlignCenter);
  auto* stack = new QStackedLayout(&window);
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->addWidget(new Picture);
  stack->setCurrentIndex(stack->addWidget(centre));
  window.show();
  return QApplication::exec();
}
