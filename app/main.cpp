#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QWindow>

#include "application.h"
#include "unit1.h"

namespace {

// Raw pixels from the resources: no image decoder, no format plugins.
void SetApplicationIcon() {
  const QByteArray pixels = QResource(":/nocturo.argb").uncompressedData();
  if (pixels.size() != 64 * 64 * 4) return;
  const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), 64, 64,
                     QImage::Format_ARGB32);
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

// The icon can wait until the window is on the screen: set it at the first
// expose, which comes after the window has been mapped.
class IconOnFirstExpose : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      watched->removeEventFilter(this);
      SetApplicationIcon();
      deleteLater();
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!PrepareDisplay()) return 1;
  NocturoApplication app(argc, argv);
  ApplyApplicationLook();
  new TForm1;
  Form1->winId();  // the native window, so that its first expose can be watched
  Form1->windowHandle()->installEventFilter(new IconOnFirstExpose(Form1));
  Form1->show();
  const int status = app.exec();
  delete Form1;
  return status;
}
