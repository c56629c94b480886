// Night vision measured: every screen, dialog, box and popup of the real
// window, grabbed as pixels in night vision, holds no pixel whose green or
// blue is above its red (no yellow icon, no white focus frame, no colour
// file icon). The pictures are kept in artifacts/ to look at.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <string>

#include "tests/window_fixture.h"
#include "app/night_vision.h"
#include "app/open_failure_box.h"
#include "app/open_photo.h"
#include "app/paste_position.h"
#include "app/plan_night_dialog.h"
#include "app/qt_services.h"
#include "app/unit1.h"

namespace {

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 200 && !condition(); ++i) QTest::qWait(10);
  return condition();
}

// Pixels too green or too blue for dark-adapted eyes, and the first of them.
struct Glare {
  int pixels = 0;
  QPoint first;
  QColor colour;
};

Glare Scan(const QImage& picture) {
  Glare g;
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (qGreen(row[x]) <= qRed(row[x]) && qBlue(row[x]) <= qRed(row[x])) continue;
      if (g.pixels++ == 0) {
        g.first = QPoint(x, y);
        g.colour = QColor::fromRgba(row[x]);
      }
    }
  }
  return g;
}

void ExpectDark(QWidget* widget, const std::string& what) {
  ASSERT_NE(widget, nullptr) << what;
  const QImage picture = widget->grab().toImage();
  ASSERT_FALSE(picture.isNull()) << what;
  const Glare g = Scan(picture);
  QDir().mkpath("artifacts");
  std::string file = "artifacts/night-" + what + ".png";
  for (char& c : file)
    if (c == ' ' || c == ',') c = '-';
  picture.save(QString::fromStdString(file));
  EXPECT_EQ(g.pixels, 0) << what << ": first at " << g.first.x() << "," << g.first.y() << " "
                         << g.colour.name(QColor::HexRgb).toStdString();
}

// The modal box a command shows, grabbed while it is up, then closed.
void ExpectModalDark(const std::function<void()>& show, const std::string& what) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = nullptr;
    if (WaitFor([&] { return (box = QApplication::activeModalWidget()) && box->isVisible(); })) {
      seen = true;
      ExpectDark(box, what);
      box->close();
    }
  });
  show();
  EXPECT_TRUE(seen) << what;
}

class NightEverywhere : public StartedWindow {
 protected:
  void SetUp() override {
    StartedWindow::SetUp();
    SetNightVision(true);
  }
  void TearDown() override {
    SetNightVision(false);
    StartedWindow::TearDown();
  }
};

TEST_F(NightEverywhere, TheScreensAndTheirFocusFrames) {
  Form1->ed_Target->setText("M 82");
  for (QWidget* focus : {static_cast<QWidget*>(Form1->ed_Target), static_cast<QWidget*>(Form1->Button1),
                         static_cast<QWidget*>(Form1->btnClear), static_cast<QWidget*>(Form1->onTopBox)}) {
    focus->setFocus(Qt::TabFocusReason);
    ExpectDark(Form1, "main screen, focus on " + focus->objectName().toStdString());
  }
  Form1->SelectFilters1->trigger();
  Form1->FilterScreen().CheckBox4->setChecked(true);
  Form1->FilterScreen().CheckBox4->setFocus(Qt::TabFocusReason);
  ExpectDark(Form1, "filter screen");
  Form1->FilterScreen().Button4->setFocus(Qt::TabFocusReason);
  ExpectDark(Form1, "filter screen, focus on Clear All");
  Form1->About1->trigger();
  ExpectDark(Form1, "about screen");
  Form1->AboutScreen().Button2->click();

  // The context menu runs its own loop: grabbed from inside it.
  bool menu_seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* menu = nullptr;
    if (WaitFor([&] { return (menu = QApplication::activePopupWidget()) && menu->isVisible(); })) {
      menu_seen = true;
      ExpectDark(menu, "main screen context menu");
      menu->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Form1->Panel1->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(Form1->Panel1, &event);
  EXPECT_TRUE(menu_seen);

  QToolTip::showText(Form1->ed_Target->mapToGlobal(QPoint(2, 2)), "A tip", Form1->ed_Target);
  QWidget* tip = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) return (tip = w) != nullptr;
    return false;
  }));
  ExpectDark(tip, "tooltip");
  QToolTip::hideText();
}

TEST_F(NightEverywhere, TheDialogs) {
  // Look Up, with its list of names and then a name it does not know.
  Form1->findChild<QAction*>("LookUpPosition")->trigger();
  QDialog* look_up = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (look_up = Form1->findChild<QDialog*>("LookUpDialog")); }));
  auto* name = look_up->findChild<QLineEdit*>("LookUpName");
  name->setFocus();
  QTest::keyClicks(name, "M 3");
  QAbstractItemView* names = name->completer()->popup();
  if (WaitFor([&] { return names->isVisible(); })) ExpectDark(names, "look-up names");
  QTest::keyClick(names->isVisible() ? static_cast<QWidget*>(names) : name, Qt::Key_Escape);
  name->setText("M 3111");
  look_up->findChild<QPushButton*>()->setFocus(Qt::TabFocusReason);
  ExpectDark(look_up, "look up");
  look_up->reject();

  // Paste Position's box, with its warning icon.
  ShowPasteProblem(Form1, "RA hours of 24 or more: 24");
  QWidget* paste = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (paste = Form1->findChild<QMessageBox*>("PastePositionProblem")); }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(paste));
  ExpectDark(paste, "paste position box");
  paste->close();

  // Camera Framing.
  Form1->findChild<QAction*>("CameraFraming1")->trigger();
  QDialog* framing = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (framing = Form1->findChild<QDialog*>("CameraFramingDialog")); }));
  ExpectDark(framing, "camera framing");
  framing->reject();

  // The Data Error box, the error report and the box for no opener.
  QtDesktopServices boxes([] { return static_cast<QWidget*>(Form1); });
  ExpectModalDark([&] { boxes.ShowDataError("Image Width is not numeric."); }, "data error box");
  ExpectModalDark([&] { boxes.ShowErrorReport("Floating point overflow"); }, "error report");
  ExpectModalDark(
      [] {
        ShowOpenFailure({nocturo::OpenStatus::NotFound, "", 2}, "https://example.org/", Form1);
      },
      "no opener box");
}

TEST_F(NightEverywhere, PlanNightWithAFieldMarked) {
  PlanSettings settings;
  settings.latitude = 52.812;
  settings.longitude = 6.396;
  settings.zone = "Europe/Amsterdam";
  PlanNightDialog dialog(settings, Form1, 1797370200.0);  // 2026-12-15 21:30 UTC
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.updateNow();
  if (dialog.table()->model() && dialog.table()->model()->rowCount() > 0) dialog.table()->selectRow(0);
  for (QLineEdit* e : dialog.findChildren<QLineEdit*>()) {
    if (e->accessibleName() != "Latitude") continue;
    e->setText("95");
    e->setFocus(Qt::TabFocusReason);
  }
  dialog.updateNow();
  ExpectDark(&dialog, "plan night");

  // Its Year page, once the coming nights are planned (away from the dialog).
  if (auto* pages = dialog.findChild<QTabWidget*>("PlanViews")) {
    pages->setCurrentIndex(pages->count() - 1);
    QTest::qWait(1500);
    ExpectDark(&dialog, "plan night year page");
  }
}

TEST_F(NightEverywhere, AFileDialog) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QDir(folder.path()).mkdir("lists");
  for (const char* file : {"tonight.csv", "notes.txt", "m31.fits", "run.sh"}) {
    QFile f(folder.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QFileDialog dialog(Form1, "Open List", folder.path(), "All files (*)");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::qWait(300);  // the folder is read on a thread of its own
  ExpectDark(&dialog, "file dialog");
  dialog.setViewMode(QFileDialog::Detail);
  QTest::qWait(100);
  ExpectDark(&dialog, "file dialog in detail");
}

TEST_F(NightEverywhere, OpenPhotoWithAColourPhoto) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A colour photo: a blue sky with yellow and green stars.
  QImage photo(320, 240, QImage::Format_RGB32);
  photo.fill(QColor(20, 40, 120));
  for (int k = 0; k < 40; ++k)
    photo.setPixelColor((k * 37) % 320, (k * 53) % 240, k % 2 ? QColor(255, 230, 40) : QColor(60, 255, 90));
  const QString path = folder.filePath("field.png");
  ASSERT_TRUE(photo.save(path));
  OpenPhotoDialog dialog(path, false, 1.2, Form1);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::qWait(300);
  ExpectDark(&dialog, "open photo");
}

}  // namespace

// Read only when first drawn (application.cpp), and red then all the same.
TEST_F(NightEverywhere, TheMenuBarsOverflowArrow) {
  auto* arrow = Form1->menuBar()->findChild<QToolButton*>("qt_menubar_ext_button");
  ASSERT_TRUE(arrow);
  for (int side : {16, 32}) {
    const QImage picture = arrow->icon().pixmap(side).toImage();
    ASSERT_FALSE(picture.isNull()) << side;
    EXPECT_EQ(Scan(picture).pixels, 0) << side;
  }
}
