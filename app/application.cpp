#include "application.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app_services.h"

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
  if (!std::getenv("QT_STYLE_OVERRIDE")) QApplication::setStyle("Windows");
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
