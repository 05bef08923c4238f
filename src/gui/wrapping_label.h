#pragma once

#include <QLabel>
#include <QSize>
#include <QTextLayout>

namespace zentaria::gui {

// A label for a status line of any length. A text that fits is one line as wide as the text, so
// the column around it follows it; a longer one wraps inside the width the layout gives,
// at word boundaries and, within a word wider than that, anywhere. It never asks for more width
// than a few letters, so no text can widen the window or raise its minimum size. It lays out at
// most the first `maxLaidOut` UTF-16 units of its text (then an ellipsis), so that no text, however
// long, holds the GUI thread: wrapping one long word costs time that grows faster than its length.
// Plain text only. GUI thread.
class WrappingLabel final : public QLabel {
 public:
  static constexpr qsizetype maxLaidOut = 4096;

  explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The text as it is laid out: at most maxLaidOut units of it.
  QString laidOutText() const;
  // Lays the text out in lines of at most `width` pixels; the height they take.
  int layOut(QTextLayout& layout, qreal width) const;
};

}  // namespace zentaria::gui
