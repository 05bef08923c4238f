// zentaria-artwork: draws the windows' 700 x 500 background picture (a night sky with a moon and
// stars over three mountain ranges, a keep on the nearest ridge, mist in the valley) and writes it
// as a PNG. Everything random comes from a fixed-seed generator of our own, so the same program
// draws the same picture on every machine.
//   zentaria-artwork OUTPUT.png
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int width = 700;
constexpr int height = 500;

// xorshift64*: a small generator whose output is fixed by its seed alone.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  double next() {  // in [0, 1)
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<double>((state_ * 0x2545F4914F6CDD1DULL) >> 11) / 9007199254740992.0;
  }
  double between(double low, double high) { return low + (high - low) * next(); }

 private:
  std::uint64_t state_;
};

// A ridge line across the picture by midpoint displacement: `base` its mean height, `roughness`
// the first displacement, halved at every level.
std::vector<double> ridge(Random& random, double base, double roughness) {
  constexpr int segments = 128;
  std::vector<double> heights(segments + 1, base);
  heights.front() = base + random.between(-roughness, roughness);
  heights.back() = base + random.between(-roughness, roughness);
  for (int step = segments; step > 1; step /= 2, roughness *= 0.55) {
    for (int i = 0; i < segments; i += step) {
      heights[i + step / 2] = (heights[i] + heights[i + step]) / 2 + random.between(-roughness, roughness);
    }
  }
  return heights;
}

QPainterPath ridgeShape(const std::vector<double>& heights) {
  QPainterPath shape;
  shape.moveTo(0, height);
  const double step = static_cast<double>(width) / static_cast<double>(heights.size() - 1);
  for (std::size_t i = 0; i < heights.size(); ++i) shape.lineTo(static_cast<double>(i) * step, heights[i]);
  shape.lineTo(width, height);
  shape.closeSubpath();
  return shape;
}

void drawSky(QPainter& painter, Random& random) {
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0.0, QColor(6, 10, 28));
  sky.setColorAt(0.55, QColor(22, 38, 78));
  sky.setColorAt(0.85, QColor(58, 52, 104));
  painter.fillRect(0, 0, width, height, sky);

  for (int i = 0; i < 260; ++i) {
    const double x = random.between(0, width);
    const double y = random.between(0, height * 0.7);
    const double size = random.next() < 0.93 ? 0.7 : 1.5;
    const int alpha = static_cast<int>(random.between(70, 230) * (1.0 - y / (height * 0.8)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 236, 255, std::max(alpha, 20)));
    painter.drawEllipse(QPointF(x, y), size, size);
  }

  const QPointF moon(548, 104);
  QRadialGradient glow(moon, 120);
  glow.setColorAt(0.0, QColor(190, 210, 255, 90));
  glow.setColorAt(1.0, QColor(190, 210, 255, 0));
  painter.setBrush(glow);
  painter.drawEllipse(moon, 120, 120);
  painter.setBrush(QColor(236, 240, 250));
  painter.drawEllipse(moon, 38, 38);
  painter.setBrush(QColor(212, 220, 238));
  for (const auto& [dx, dy, r] : {std::tuple{-12.0, -8.0, 7.0}, {10.0, 9.0, 5.0}, {6.0, -16.0, 3.5}}) {
    painter.drawEllipse(moon + QPointF(dx, dy), r, r);
  }
}

// The keep on the nearest ridge, at `x` with its foot at `ground`.
void drawKeep(QPainter& painter, double x, double ground, const QColor& colour) {
  painter.setBrush(colour);
  painter.drawRect(QRectF(x - 26, ground - 62, 52, 64));
  painter.drawRect(QRectF(x - 11, ground - 100, 22, 40));
  for (int i = 0; i < 5; ++i) painter.drawRect(QRectF(x - 26 + i * 11.5, ground - 70, 6, 9));
  for (int i = 0; i < 3; ++i) painter.drawRect(QRectF(x - 11 + i * 8.5, ground - 107, 5, 8));
  painter.setBrush(QColor(255, 196, 110));
  painter.drawRect(QRectF(x - 3, ground - 86, 5, 9));
  painter.drawRect(QRectF(x - 15, ground - 44, 5, 8));
  painter.drawRect(QRectF(x + 9, ground - 40, 5, 8));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zentaria-artwork OUTPUT.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  Random random(0x5A454E5441524941ULL);

  drawSky(painter, random);
  struct Range {
    double base, roughness;
    QColor colour;
  };
  const Range ranges[] = {{330, 70, QColor(50, 56, 106)}, {385, 55, QColor(28, 34, 72)}, {440, 40, QColor(10, 14, 32)}};
  for (std::size_t i = 0; i < std::size(ranges); ++i) {
    const std::vector<double> heights = ridge(random, ranges[i].base, ranges[i].roughness);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ranges[i].colour);
    painter.drawPath(ridgeShape(heights));
    if (i == 1) {  // mist between the far ranges and the near one
      QLinearGradient mist(0, 360, 0, 460);
      mist.setColorAt(0.0, QColor(120, 130, 190, 0));
      mist.setColorAt(1.0, QColor(120, 130, 190, 70));
      painter.fillRect(0, 360, width, 100, mist);
    }
    if (i == 2) {
      const std::size_t at = heights.size() / 5;
      drawKeep(painter, static_cast<double>(at) * width / static_cast<double>(heights.size() - 1), heights[at] + 4,
               ranges[i].colour);
    }
  }
  painter.end();
  if (!image.save(argv[1], "PNG")) {
    std::fprintf(stderr, "zentaria-artwork: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
