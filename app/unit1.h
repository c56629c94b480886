// The main window's module: TForm1 with its handlers, the one instance Form1,
// FilterBoxes and ArrangeScreens.
#pragma once

#include <QMainWindow>
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app_services.h"
#include "ui_unit1.h"
#include "window_parts.h"

class QCheckBox;
class QCloseEvent;
class QKeyEvent;
class QLineEdit;

class TForm1 : public QMainWindow, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

 public slots:
  void FormCreate();
  void FormClose(QCloseEvent* event);
  void About1Click();
  void Button2Click();
  void SelectFilters1Click();
  void Button5Click();
  void Exit1Click();
  void SeperateBWImages1Click();
  void CombinedSDSSDR7Color1Click();
  void btnClearClick();
  void Button4Click();
  void onTopBoxClick();
  void Help1Click();
  void Button3Click();
  void Button1Click();

 public:
  // Returns true when the key was Enter and has been turned into a focus move.
  bool ed_HrKeyPress(QLineEdit* sender, QKeyEvent* key);

  // Run's checks and composition, with the address handed to `use` instead
  // of the opener. Button1Click is RunWith(open).
  using AddressUse = ::AddressUse;
  void RunWith(AddressUse use);

  // The pieces handed to the window's features.
  const WindowParts& Parts() const { return parts_; }

 private:
  void InstallFeatures();

  WindowParts parts_;
  std::vector<SettingsWriter> settings_writers_;
  std::deque<AddressUse> runs_waiting_;
  bool running_ = false;
};

extern TForm1* Form1;
extern std::array<QCheckBox*, 11> FilterBoxes;

void ArrangeScreens();
