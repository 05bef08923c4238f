#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zentaria::gui {

// A picture stretched over the whole widget, aspect ratio not kept, over the theme's backdrop. The
// file is decoded at the size it is shown (in device pixels) each time the widget's size changes,
// so a picture of any dimensions is drawn without holding it whole in memory. Where there is no
// picture (a missing file, one that cannot be decoded) or it is transparent, the backdrop shows,
// the dark the status colours were chosen for, on every platform whatever its window colour; one
// that cannot be decoded prints one diagnostic line that says why (a missing file, none).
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
