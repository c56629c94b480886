#include "qt_services.h"

#include <QMessageBox>

#include "night_vision.h"
#include "open_failure_box.h"

void QtDesktopServices::ShowErrorBox(const char* caption, const std::string& text) {
  // Messages break lines with CR LF; the box wants plain line feeds.
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(caption), shown, QMessageBox::Ok,
                  owner_());
  box.setWindowModality(Qt::WindowModal);
  if (NightVision()) box.setIconPixmap(ForTheEyes(box.iconPixmap()));
  // Screen readers speak the caption and read the message.
  box.setAccessibleName(QString::fromUtf8(caption));
  box.setAccessibleDescription(shown);
  box.exec();
}

nocturo::OpenResult QtDesktopServices::Open(const std::string& text) {
  nocturo::OpenResult result = nocturo::OpenWithDesktop(text);
  if (!result.started()) ShowOpenFailure(result, text, owner_());
  return result;
}

void QtDesktopServices::ShowDataError(const std::string& message) {
  ShowErrorBox(nocturo::kDataErrorCaption, message);
}

void QtDesktopServices::ShowErrorReport(const std::string& message) {
  ShowErrorBox(nocturo::kApplicationTitle, nocturo::ErrorReportText(message));
}
