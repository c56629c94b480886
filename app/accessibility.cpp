#include "accessibility.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "unit1.h"

namespace {

struct NamedField {
  QLineEdit* TForm1::*edit;
  QLabel* TForm1::*label;  // the caption above the field, or none
  const char* name;
};

// The captions are terse ("Min", "Sec" twice each); a name spoken alone
// must say which quantity the field holds.
const NamedField kFields[] = {
    {&TForm1::ed_Target, &TForm1::Label1, "Target name"},
    {&TForm1::ed_Hr, &TForm1::Label4, "Right ascension, hours"},
    {&TForm1::ed_RaMin, &TForm1::Label5, "Right ascension, minutes"},
    {&TForm1::ed_RaSec, &TForm1::Label6, "Right ascension, seconds"},
    {&TForm1::ed_Deg, &TForm1::Label7, "Declination, degrees"},
    {&TForm1::ed_DecMin, &TForm1::Label8, "Declination, minutes"},
    {&TForm1::Ed_DecSec, &TForm1::Label9, "Declination, seconds"},
    {&TForm1::ed_ImageSize, &TForm1::Label25, "Image width in pixels"},
    {&TForm1::Ed_imageHeight, &TForm1::Label26, "Image height in pixels"},
    {&TForm1::ed_ImageScale, &TForm1::Label11, "Image scale in arc-seconds per pixel"},
    {&TForm1::ed_Rotation, &TForm1::Label16, "Camera rotation in degrees"},
};

}  // namespace

void MakeAccessible(TForm1* form) {
  for (const NamedField& f : kFields) {
    QLineEdit* edit = form->*f.edit;
    edit->setAccessibleName(QString::fromUtf8(f.name));
    // The label's caption has no access key, so the buddy changes no key
    // and no look; it tells a screen reader which label belongs to the field.
    (form->*f.label)->setBuddy(edit);
  }
  const std::pair<QAbstractButton*, const char*> buttons[] = {
      {form->Button1, "Run"},
      {form->btnClear, "Clear target and position"},
      {form->onTopBox, "Always on top"},
      {form->Button4, "Clear all filters"},
      {form->Button5, "Return to main screen"},
      {form->Button2, "Return to program"},
      {form->Button3, "Go to Veldmark home page"},
  };
  for (const auto& [button, name] : buttons) button->setAccessibleName(QString::fromUtf8(name));
  for (QCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3, form->CheckBox4,
                         form->CheckBox5, form->CheckBox6, form->CheckBox7, form->CheckBox8,
                         form->CheckBox9, form->CheckBox10, form->CheckBox11}) {
    box->setAccessibleName("Filter " + box->text());
  }
}
