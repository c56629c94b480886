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

void CentreOnScreen() {
  QScreen* screen = Form1->screen() ? Form1->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  Form1->move(area.x() + (area.width() - Form1->width()) / 2,
              area.y() + (area.height() - Form1->height()) / 2);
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
