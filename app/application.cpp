#include "application.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app_services.h"
#include "night_vision.h"

namespace {

constexpr const char kNoDisplay[] =
    "nocturo: no display; start it from a desktop session or under xvfb-run.\n";

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

QtMessageHandler g_default_handler = nullptr;
bool g_starting = true;  // platform chatter before the window exists is ours to word

// Qt aborts when the display it was given cannot be opened; say it plainly.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && (message.contains("platform plugin") || message.contains("display"))) {
    std::fputs(kNoDisplay, stderr);
    std::_Exit(1);
  }
  if (g_starting && context.category && QByteArray(context.category).startsWith("qt.qpa")) return;
  if (g_default_handler) g_default_handler(type, context, message);
}

// A style's picture, read from the style when it is first drawn or sized, and
// dressed for night vision only then (ForTheEyes asks whether it is empty,
// which reads it). The menu bar asks for its overflow arrow when it is built,
// and reading that picture loads every image plugin; the arrow shows only on
// a bar too narrow for its menus.
class StyleIconOnFirstUse : public QIconEngine {
 public:
  StyleIconOnFirstUse(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Real().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Real().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Real().availableSizes(mode, state);
  }
  bool isNull() override { return Real().isNull(); }
  QString key() const override { return QStringLiteral("nocturo.style-icon"); }
  QIconEngine* clone() const override { return new StyleIconOnFirstUse(*this); }

 private:
  const QIcon& Real() {
    if (!read_) {
      read_ = true;
      if (style_) real_ = ForTheEyes(style_->standardIcon(which_));
    }
    return real_;
  }
  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  bool read_ = false;
  QIcon real_;
};

// The classic style, unchanged but for when it reads the overflow arrow and
// for night vision, which gives its icons, focus frames and carets no colour
// but red.
class ClassicStyle : public QProxyStyle {
 public:
  explicit ClassicStyle(QStyle* base) : QProxyStyle(base) {}
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton && !option) {
      return QIcon(new StyleIconOnFirstUse(baseStyle(), which));
    }
    return ForTheEyes(QProxyStyle::standardIcon(which, option, widget));
  }
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (!DrawForTheEyes(element, option, painter))
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_TextCursorWidth ? TextCaretWidth(value) : value;
  }
};

}  // namespace

bool PrepareDisplay() {
  g_default_handler = qInstallMessageHandler(OnQtMessage);
  if (Set("QT_QPA_PLATFORM")) return true;  // the user's choice stands
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    std::fputs(kNoDisplay, stderr);
    return false;
  }
  // The saved window position needs X11; Wayland sessions provide it too.
  if (Set("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

void ApplyApplicationLook() {
  QApplication::setApplicationName("Nocturo");
  // A style the user chose stands, with night vision's changes.
  const char* chosen = std::getenv("QT_STYLE_OVERRIDE");
  QApplication::setStyle(
      new ClassicStyle(QStyleFactory::create(chosen ? QApplication::style()->name() : "Windows")));
}

QIcon ApplicationIcon() {
  constexpr int kSide = 64;
  const QResource pixels(":/nocturo-64.argb");
  QImage image(kSide, kSide, QImage::Format_ARGB32);
  if (pixels.compressionAlgorithm() != QResource::NoCompression ||
      pixels.size() != qint64(image.sizeInBytes())) {
    return QIcon();  // a build that lost the pixels: the platform's icon
  }
  // Copied: resource data need not be aligned as an image's rows must be.
  std::memcpy(image.bits(), pixels.data(), static_cast<size_t>(image.sizeInBytes()));
  return QIcon(QPixmap::fromImage(image));
}

NocturoApplication::NocturoApplication(int& argc, char** argv) : QApplication(argc, argv) {
  g_starting = false;
}

bool NocturoApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    ReportFailure(failure.what());
  } catch (...) {
    ReportFailure("Unknown failure");
  }
  return false;
}
