// Build step: draws the about picture (a baseline JFIF JPEG written with
// libjpeg) and the application icon at the theme's sizes. The guide is typeset
// later, by make_guide, from the window built with these. The window's icon
// is also written as the bare pixels the PNG decodes to, which the window
// takes without a decoder at start.
//
//   make_assets OUT_DIR
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include <jpeglib.h>

namespace {

QImage DrawNightSky() {
  QImage sky(310, 259, QImage::Format_RGB888);
  QPainter p(&sky);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient dusk(0, 0, 0, 259);
  dusk.setColorAt(0.0, QColor(3, 6, 22));
  dusk.setColorAt(0.7, QColor(10, 22, 52));
  dusk.setColorAt(1.0, QColor(24, 42, 78));
  p.fillRect(sky.rect(), dusk);

  std::mt19937 rng(1968);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> spread(0.0, 22.0);
  // A faint band of the Milky Way from lower left to upper right.
  for (int i = 0; i < 60; ++i) {
    const double t = unit(rng);
    const QPointF c(t * 360 - 25 + spread(rng) * 0.5, 240 - t * 250 + spread(rng) * 0.5);
    QRadialGradient glow(c, 26);
    glow.setColorAt(0, QColor(150, 160, 210, 14));
    glow.setColorAt(1, QColor(150, 160, 210, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 26, 26);
  }
  for (int i = 0; i < 900; ++i) {
    const double t = unit(rng);
    const QPointF c(t * 360 - 25 + spread(rng), 240 - t * 250 + spread(rng));
    const int v = 90 + static_cast<int>(unit(rng) * 90);
    p.fillRect(QRectF(c, QSizeF(1, 1)), QColor(v, v, v + 20));
  }
  // Field stars, a few bright ones with a halo.
  for (int i = 0; i < 260; ++i) {
    const QPointF c(unit(rng) * 310, unit(rng) * 215);
    const double m = std::pow(unit(rng), 3.0);
    const int v = 120 + static_cast<int>(m * 135);
    if (m > 0.6) {
      QRadialGradient halo(c, 3.5);
      halo.setColorAt(0, QColor(255, 255, 240, 230));
      halo.setColorAt(1, QColor(200, 210, 255, 0));
      p.setBrush(halo);
      p.drawEllipse(c, 3.5, 3.5);
    } else {
      p.fillRect(QRectF(c, QSizeF(1, 1)), QColor(v, v, std::min(255, v + 15)));
    }
  }
  // Hills and the observatory dome against the last light.
  QPainterPath land;
  land.moveTo(0, 259);
  land.lineTo(0, 236);
  land.cubicTo(60, 222, 110, 240, 170, 232);
  land.cubicTo(220, 226, 270, 238, 310, 230);
  land.lineTo(310, 259);
  p.setBrush(QColor(4, 6, 12));
  p.drawPath(land);
  p.drawRect(QRectF(238, 218, 26, 14));
  p.drawChord(QRectF(236, 205, 30, 26), 0, 180 * 16);
  p.setBrush(QColor(40, 50, 80));
  p.drawRect(QRectF(249, 206, 4, 12));
  return sky;
}

bool WriteBaselineJpeg(const QImage& image, const QString& path) {
  FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
  if (!out) return false;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = static_cast<JDIMENSION>(image.width());
  info.image_height = static_cast<JDIMENSION>(image.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);  // baseline, Huffman, JFIF header
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uchar*>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

// Drawn on a 64-pixel grid and scaled, so every size shows the same picture.
QImage DrawIcon(int size) {
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QRadialGradient night(QPointF(24, 20), 44);
  night.setColorAt(0, QColor(30, 50, 110));
  night.setColorAt(1, QColor(5, 8, 30));
  p.setBrush(night);
  p.setPen(QPen(QColor(180, 190, 230), 2));
  p.drawEllipse(QRectF(3, 3, 58, 58));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 250, 225));
  QPainterPath star;
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4, r = i % 2 ? 5 : 17;
    const QPointF pt(36 + r * std::sin(a), 28 - r * std::cos(a));
    i ? star.lineTo(pt) : star.moveTo(pt);
  }
  star.closeSubpath();
  p.drawPath(star);
  for (QPointF s : {QPointF(17, 42), QPointF(22, 17), QPointF(46, 47)}) p.drawEllipse(s, 1.6, 1.6);
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_assets OUT_DIR\n");
    return 64;
  }
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  if (!WriteBaselineJpeg(DrawNightSky(), out + "/about.jpg")) return 1;
  if (!DrawIcon(64).save(out + "/nocturo.png")) return 1;
  // Read back, so that the pixels are those of the PNG to the bit.
  const QImage decoded = QImage(out + "/nocturo.png").convertToFormat(QImage::Format_ARGB32);
  std::ofstream raw((out + "/nocturo-64.argb").toStdString(), std::ios::binary);
  for (int y = 0; y < decoded.height(); ++y) {
    raw.write(reinterpret_cast<const char*>(decoded.constScanLine(y)), decoded.width() * 4);
  }
  if (decoded.size() != QSize(64, 64) || !raw.flush()) return 1;
  // The desktop theme's sizes, for the installed icon.
  for (int size : {48, 128, 256}) {
    if (!DrawIcon(size).save(out + QString("/nocturo-%1.png").arg(size))) return 1;
  }
  return 0;
}
