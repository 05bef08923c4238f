/*
 * A label that lays out and paints its own text, so that a word too long for the line is broken
 * instead of cut off or widening the window. Measuring and painting both go through laidOutText()
 * and layOut(), which keeps the height a layout reserves in step with the lines drawn.
 */
#include "gui/wrapping_label.h"

#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace zentaria::gui {

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Markup in the text is shown as typed.
  setTextFormat(Qt::PlainText);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag layouts would not ask heightForWidth(), and wrapped lines would get no room.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QString WrappingLabel::laidOutText() const {
  QString whole = text();
  if (whole.size() <= maxLaidOut) return whole;
  // Leaves one place for the ellipsis: if maxLaidOut were 10, a text of 12 would keep 9 and end at
  // 10. Should the cut split a surrogate pair, one more unit is dropped.
  qsizetype kept = maxLaidOut - 1;
  if (whole[kept - 1].isHighSurrogate()) --kept;  // whole letters
  return whole.left(kept) + QChar(0x2026);
}

// Stacks the lines from the top and returns their total height in pixels, rounded up. The layout
// is then ready to draw.
int WrappingLabel::layOut(QTextLayout& layout, qreal width) const {
  QTextOption option(alignment());
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setFont(font());
  layout.setTextOption(option);
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return static_cast<int>(std::ceil(height));
}

QSize WrappingLabel::sizeHint() const {
  // The text's width laid out as one line, by the same layout that draws it, rounded up, so that
  // the width given back holds it on one line.
  QTextLayout layout(laidOutText());
  layOut(layout, 1e6);  // wider than any text shown
  qreal natural = 0;
  for (int i = 0; i < layout.lineCount(); ++i) natural = std::max(natural, layout.lineAt(i).naturalTextWidth());
  const auto width = static_cast<int>(std::ceil(natural));
  const QMargins margins = contentsMargins();
  return QSize(width + margins.left() + margins.right(),
               QFontMetrics(font()).height() + margins.top() + margins.bottom());
}

QSize WrappingLabel::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  const QMargins margins = contentsMargins();
  return QSize(4 * metrics.averageCharWidth() + margins.left() + margins.right(),
               metrics.height() + margins.top() + margins.bottom());
}

int WrappingLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  QTextLayout layout(laidOutText());
  // `lines` is a height in pixels, not a count. The lower bound of 1 keeps the width positive when
  // the margins use it all up.
  const int lines = layOut(layout, std::max(1, width - margins.left() - margins.right()));
  return std::max(lines, QFontMetrics(font()).height()) + margins.top() + margins.bottom();
}

void WrappingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QRect area = contentsRect();
  QTextLayout layout(laidOutText());
  // Text 16 high in an area of 40 starts 12 down; text taller than the area starts at its top.
  const int height = layOut(layout, area.width());
  // Vertically centred in what the layout gave, like a label's own text.
  layout.draw(&painter, QPointF(area.left(), area.top() + std::max(0, (area.height() - height) / 2)));
}

}  // namespace zentaria::gui
