// Build step: draws the about picture (a baseline JFIF JPEG written with
// libjpeg), the application icon, and typesets the user's guide to PDF with
// Qt's own PDF writer. The guide's example addresses are computed here by
// the query code itself, so the document cannot drift from the program.
//
//   make_assets GUIDE.md OUT_DIR PDF_PATH
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QTextDocument>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include <jpeglib.h>

#include "cli/batch.h"
#include "query/query.h"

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

QImage DrawIcon() {
  QImage icon(64, 64, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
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

class ExampleFields : public nocturo::QueryFields {
 public:
  std::map<nocturo::Field, std::string> texts;
  std::vector<int> ticked;
  std::string FieldText(nocturo::Field f) override { return texts[f]; }
  bool FilterChecked(int i) override {
    return std::find(ticked.begin(), ticked.end(), i) != ticked.end();
  }
  std::string FilterCaption(int i) override { return nocturo::kFilterCaptions[i]; }
};


std::string Compose(ExampleFields fields, bool separate) {
  return nocturo::RunQuery(fields, separate).text;
}

// The guide's example list, and what nocturo-url --batch writes for it.
const char kBatchList[] =
    "target,hr,ra-min,ra-sec,deg,dec-min,dec-sec,color,filters,notes\n"
    "M 31,,,,,,,,,Andromeda\n"
    ",5,34,31.94,22,0,52.2,,DSS2 Red;DSS2 Blue,Crab Nebula\n"
    ",13,29,52.7,47,11,43,yes,,\"Whirlpool, SDSS colour\"\n"
    ",12,0,,-30,30,0,,,seconds forgotten\n"
    "M 57,,,,,,,maybe,,\n";

std::string BatchResult() {
  nocturo::cli::RunOptions camera;
  camera.Text(nocturo::Field::ImageSize) = "800";
  camera.Text(nocturo::Field::ImageHeight) = "600";
  camera.Text(nocturo::Field::ImageScale) = "1.2";
  camera.Text(nocturo::Field::Rotation) = "0";
  camera.checked[nocturo::cli::FilterIndex("DSS2 Red")] = true;
  nocturo::cli::MemorySource list(kBatchList);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  FILE* err = std::fopen("/dev/null", "w");
  nocturo::cli::BatchSettings settings;
  settings.name = "tonight.csv";
  nocturo::cli::RunBatch(list, camera, settings, out, err, [](const std::string&) {});
  std::fclose(err);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

// Lines after the first indented as a code block.
std::string CodeLines(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::string indented;
  for (char c : text) {
    indented += c;
    if (c == '\n') indented += "    ";
  }
  return indented;
}

QString ExpandExamples(QString guide) {
  using nocturo::Field;
  ExampleFields m82;
  m82.texts = {{Field::Target, "M 82"}, {Field::ImageSize, "800"}, {Field::ImageHeight, "600"},
               {Field::ImageScale, "1.5"}, {Field::Rotation, "0"}};
  m82.ticked = {4, 3};
  auto at = [](ExampleFields f, std::initializer_list<const char*> position) {
    const Field order[] = {Field::Hr, Field::RaMin, Field::RaSec, Field::Deg, Field::DecMin,
                           Field::DecSec};
    f.texts[Field::Target] = "";
    int i = 0;
    for (const char* text : position) f.texts[order[i++]] = text;
    return f;
  };
  const ExampleFields coords = at(m82, {"12", "0", "0", "-30", "30", "0"});
  ExampleFields chart = coords;
  chart.texts[Field::ImageScale] = "0.4";
  ExampleFields m2 = at(m82, {"21", "33", "27.02", "-00", "49", "23.9"});
  m2.texts[Field::ImageScale] = "1";
  m2.ticked = {6, 8};
  const std::pair<const char*, std::string> examples[] = {
      {"{{SURVEY_BY_NAME}}", Compose(m82, true)},
      {"{{SURVEY_BY_POSITION}}", Compose(coords, true)},
      {"{{CHART}}", Compose(chart, false)},
      {"{{SURVEY_M2}}", Compose(m2, true)},
      {"{{BATCH_LIST}}", CodeLines(kBatchList)},
      {"{{BATCH_RESULT}}", CodeLines(BatchResult())},
  };
  for (const auto& [mark, address] : examples) {
    guide.replace(mark, QString::fromStdString(address));
  }
  return guide;
}

bool WriteGuide(const QString& source, const QString& pdf) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QTextDocument doc;
  QFont body("DejaVu Sans");
  body.setPointSizeF(10.5);
  doc.setDefaultFont(body);
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc.setDefaultTextOption(wrap);
  doc.setMarkdown(ExpandExamples(QString::fromUtf8(in.readAll())));
  QPdfWriter writer(pdf);
  writer.setTitle("Nocturo user's guide");
  writer.setCreator("Nocturo");
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter);
  doc.print(&writer);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_assets GUIDE.md OUT_DIR PDF_PATH\n");
    return 64;
  }
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[2]);
  if (!WriteBaselineJpeg(DrawNightSky(), out + "/about.jpg")) return 1;
  const QImage icon = DrawIcon();
  if (!icon.save(out + "/nocturo.png")) return 1;
  // The same pixels raw, so that the program needs no image decoder for them.
  QFile raw(out + "/nocturo.argb");
  if (!raw.open(QIODevice::WriteOnly) ||
      raw.write(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes()) !=
          icon.sizeInBytes()) {
    return 1;
  }
  if (!WriteGuide(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3]))) return 1;
  return 0;
}
