// The reference for the launcher's cold start in scripts/bench: the least a Qt Widgets program
// does to show a 700 x 500 window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal Window");
  window.resize(700, 500);
  window.show();
  return QApplication::exec();
}
