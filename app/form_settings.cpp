#include "form_settings.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "unit1.h"
#include "query/numbers.h"
#include "settings/ini_file.h"
#include "settings/place.h"

namespace {

constexpr const char kSection[] = "orvane";
constexpr const char kMissing[] = "ERROR";

struct FieldKey {
  const char* key;
  QLineEdit* TForm1::*edit;
};

const FieldKey kFieldKeys[] = {
    {"imageWidth", &TForm1::ed_ImageSize},
    {"imageHeight", &TForm1::Ed_imageHeight},
    {"imageScale", &TForm1::ed_ImageScale},
    {"rotation", &TForm1::ed_Rotation},
};

std::string FilterKey(int n) { return "filter_" + std::to_string(n); }

bool UsableCoordinate(const std::string& text, int32_t* value) {
  return text != kMissing && nocturo::IsIntegerText(text, value);
}

// Moves the window so that `outer` (its size with or without the frame) is
// centred; move() places the frame's top-left corner.
void CentreOuterSize(QSize outer) {
  QScreen* screen = Form1->screen() ? Form1->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  Form1->move(area.x() + (area.width() - outer.width()) / 2,
              area.y() + (area.height() - outer.height()) / 2);
}

// The frame's size is known only once the window manager has decorated the
// window, after it is shown; centre again then, frame and title bar included.
class CentreWithFrame : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == Form1 && (event->type() == QEvent::Move || event->type() == QEvent::Paint)) {
      const QRect frame = Form1->frameGeometry();
      if (frame.size() != Form1->size()) {
        Form1->removeEventFilter(this);
        deleteLater();
        CentreOuterSize(frame.size());
      }
    }
    return false;
  }
};

void CentreOnScreen() {
  CentreOuterSize(Form1->size());  // right where there is no window manager
  Form1->installEventFilter(new CentreWithFrame(Form1));
}

}  // namespace

std::string SettingsPath() { return nocturo::CurrentPlace(ExecutableFolder()).settings_file; }

std::string HelpDocumentPath() { return nocturo::CurrentPlace(ExecutableFolder()).help_document; }

void LoadSettings() {
  nocturo::TIniFile ini(SettingsPath());
  for (const FieldKey& f : kFieldKeys) {
    const std::string value = ini.ReadString(kSection, f.key, kMissing);
    if (value != kMissing) (Form1->*f.edit)->setText(QString::fromStdString(value));
  }
  int32_t top = 0, left = 0;
  const bool top_usable = UsableCoordinate(ini.ReadString(kSection, "top", kMissing), &top);
  const bool left_usable = UsableCoordinate(ini.ReadString(kSection, "left", kMissing), &left);
  if (top_usable && left_usable) {
    Form1->move(Form1->x(), top);
    Form1->move(left, Form1->y());
  } else {
    CentreOnScreen();
  }
  for (int n = 1; n <= 11; ++n) {
    const std::string value = ini.ReadString(kSection, FilterKey(n), kMissing);
    if (value != "false" && value != kMissing) FilterBoxes[n - 1]->setChecked(true);
  }
}

void SaveSettings() {
  const nocturo::ProgramPlace place = nocturo::CurrentPlace(ExecutableFolder());
  // A missing folder shows as the file's write error below.
  if (place.installed) nocturo::MakeFolders(place.settings_folder);
  nocturo::TIniFile ini(place.settings_file);
  for (const FieldKey& f : kFieldKeys) {
    ini.WriteString(kSection, f.key, (Form1->*f.edit)->text().toStdString());
  }
  // The outer top-left corner, where a minimised window would be restored.
  const QPoint corner = Form1->pos();
  ini.WriteString(kSection, "top", std::to_string(corner.y()));
  ini.WriteString(kSection, "left", std::to_string(corner.x()));
  for (int n = 1; n <= 11; ++n) {
    ini.WriteString(kSection, FilterKey(n), FilterBoxes[n - 1]->isChecked() ? "true" : "false");
  }
}
