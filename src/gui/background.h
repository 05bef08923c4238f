#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zentaria::gui {

// A picture stretched over the whole widget, aspect ratio not kept. The file is decoded at the
// size it is shown (in device pixels) each time the widget's size changes, so a picture of any
// dimensions is drawn without holding it whole in memory. One that cannot be decoded leaves the
// widget empty and prints one diagnostic line that says why (a missing file, none).
class Background final : public QWidget {
 public:
  Background(const QString& file, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString file_;
  QPixmap picture_;
};

}  // namespace zentaria::gui
