#pragma once

#include <QPixmap>
#include <QWidget>

namespace zentaria::gui {

// A picture stretched over the whole widget, aspect ratio not kept. An unreadable file leaves it
// empty.
class Background final : public QWidget {
 public:
  Background(const QString& file, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

}  // namespace zentaria::gui
