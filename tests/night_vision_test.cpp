// Night vision in the real window on the offscreen platform: the key on
// every screen, text that stays readable, the designed colours given back,
// new dialogs following, and the choice kept in its own settings section.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>

#include "tests/window_fixture.h"
#include "app/about_picture.h"
#include "app/night_vision.h"
#include "app/unit1.h"
#include "tests/test_files.h"

namespace {

using nocturo::test_files::ReadFile;

double Luminance(const QColor& c) {
  auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Red that a dark-adapted eye tolerates: hardly any green or blue.
bool DeepRed(const QColor& c) { return c.green() <= c.red() / 3 && c.blue() <= c.red() / 3; }

bool ShowsText(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return !label->text().isEmpty();
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QGroupBox*>(w) || qobject_cast<QMenuBar*>(w);
}

// Every shown text under `root` in deep red, at a contrast of at least 4.5
// against what it is drawn on (3 for disabled controls).
void ExpectReadableInRed(QWidget* root, const char* where) {
  int texts = 0;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    if (!w->isVisible() || !ShowsText(w)) continue;
    ++texts;
    const QPalette& p = w->palette();
    const QPalette::ColorGroup group = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor text = p.color(group, w->foregroundRole());
    const QColor under = p.color(group, w->backgroundRole());
    SCOPED_TRACE(std::string(where) + ": " + w->objectName().toStdString());
    EXPECT_TRUE(DeepRed(text)) << text.name().toStdString();
    EXPECT_GE(Contrast(text, under), w->isEnabled() ? 4.5 : 3.0)
        << text.name().toStdString() << " on " << under.name().toStdString();
  }
  EXPECT_GT(texts, 0) << where;
}

std::map<QWidget*, QPalette> Palettes() {
  std::map<QWidget*, QPalette> palettes;
  for (QWidget* w : Form1->findChildren<QWidget*>()) palettes[w] = w->palette();
  palettes[Form1] = Form1->palette();
  return palettes;
}

void PressCtrlShiftN() {
  QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : Form1;
  QTest::keyClick(at, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
}

class Night : public StartedWindow {
 protected:
  void TearDown() override {
    SetNightVision(false);
    StartedWindow::TearDown();
  }
};

TEST_F(Night, CtrlShiftNOnEveryScreenTurnsItRedAndBackExactly) {
  Form1->FilterScreen();  // built now, so that every control has a day palette to compare
  Form1->AboutScreen();
  const std::map<QWidget*, QPalette> day = Palettes();
  const QPalette day_application = QApplication::palette();
  QAction* command = Form1->findChild<QAction*>("NightVision1");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->shortcut(), QKeySequence("Ctrl+Shift+N"));
  EXPECT_TRUE(Form1->Panel1->actions().contains(command)) << "listed in the main screen's menu";

  const struct {
    const char* name;
    std::function<void()> open;
  } screens[] = {
      {"main", [] {}},
      {"filters", [] { Form1->SelectFilters1->trigger(); }},
      {"about", [] { Form1->About1->trigger(); }},
      {"colour chart", [] { Form1->AboutScreen().Button2->click(); Form1->CombinedSDSSDR7Color1->trigger(); }},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    screen.open();
    PressCtrlShiftN();
    ASSERT_TRUE(NightVision());
    EXPECT_TRUE(command->isChecked());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
    ExpectReadableInRed(Form1, screen.name);
    PressCtrlShiftN();
    ASSERT_FALSE(NightVision());
    EXPECT_FALSE(command->isChecked());
  }
  EXPECT_EQ(QApplication::palette(), day_application);
  Form1->SeperateBWImages1->trigger();
  for (const auto& [widget, palette] : day) {
    EXPECT_EQ(widget->palette(), palette) << widget->objectName().toStdString();
  }
  // The designed caption colours were the ones that had to give way.
  EXPECT_EQ(Form1->FilterScreen().CheckBox2->palette().color(QPalette::WindowText), day.at(Form1->FilterScreen().CheckBox2).color(QPalette::WindowText));
  EXPECT_NE(day.at(Form1->FilterScreen().CheckBox2).color(QPalette::WindowText), QColor(Qt::black));
}

// The hidden screens are built when first opened, which may be at night.
TEST_F(Night, AScreenFirstOpenedAtNightIsRedAndComesBackAsDesigned) {
  SetNightVision(true);
  Form1->SelectFilters1->trigger();
  ExpectReadableInRed(Form1, "filters first opened at night");
  Form1->About1->trigger();
  ExpectReadableInRed(Form1, "about first opened at night");
  SetNightVision(false);
  QFrame by_day;
  Ui::FilterScreen designed;
  designed.setupUi(&by_day);
  for (const auto& [shown, made_by_day] :
       {std::pair{Form1->FilterScreen().CheckBox2, designed.CheckBox2},
        std::pair{Form1->FilterScreen().CheckBox11, designed.CheckBox11}}) {
    EXPECT_EQ(shown->palette().color(QPalette::WindowText),
              made_by_day->palette().color(QPalette::WindowText))
        << shown->objectName().toStdString();
  }
  QLabel day_picture;
  ShowAboutPicture(&day_picture);
  EXPECT_EQ(Form1->AboutScreen().Image1->pixmap().toImage(), day_picture.pixmap().toImage())
      << "the picture first drawn at night is back in its colours";
}

TEST_F(Night, PicturesAndLaterDialogsFollowThePalette) {
  Form1->About1->trigger();
  const QImage day_picture = Form1->AboutScreen().Image1->pixmap().toImage();
  SetNightVision(true);
  const QImage night_picture = Form1->AboutScreen().Image1->pixmap().toImage();
  ASSERT_EQ(night_picture.size(), day_picture.size());
  for (QPoint at : {QPoint(10, 10), QPoint(150, 40), QPoint(300, 250)}) {
    const QColor c = night_picture.pixelColor(at);
    EXPECT_EQ(c.green(), 0);
    EXPECT_EQ(c.blue(), 0);
    EXPECT_EQ(c.red(), qGray(day_picture.pixel(at)));
  }
  Form1->AboutScreen().Button2->click();

  // A dialog made now, with colours of its own, is red at once.
  QDialog later(Form1);
  auto* caption = new QLabel("Designed in blue", &later);
  QPalette blue = caption->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  caption->setPalette(blue);
  later.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
  ExpectReadableInRed(&later, "a later dialog");
  SetNightVision(false);
  EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(Form1->AboutScreen().Image1->pixmap().toImage(), day_picture);
}

class NightSettings : public WindowFixture {
 protected:
  // Starts the window again on the file as it stands.
  void Restart() {
    delete Form1;
    Start();
  }
  void TearDown() override {
    SetNightVision(false);
    WindowFixture::TearDown();
  }
};

constexpr char kWindowKeys[] =
    "[orvane]\nimageWidth=\nimageHeight=\nimageScale=\nrotation=\ntop=45\nleft=123\n"
    "filter_1=false\nfilter_2=false\nfilter_3=false\nfilter_4=false\nfilter_5=false\n"
    "filter_6=false\nfilter_7=false\nfilter_8=false\nfilter_9=false\nfilter_10=false\n"
    "filter_11=false\n";

TEST_F(NightSettings, RememberedInItsOwnSectionAfterTheWindowsKeys) {
  Start();
  SetNightVision(true);
  Form1->move(123, 45);
  ASSERT_TRUE(Form1->close());
  EXPECT_EQ(ReadFile(SettingsPath()), std::string(kWindowKeys) + "[view]\nnight_vision=1\n");
  SetNightVision(false);  // as a fresh process would start
  Restart();
  EXPECT_TRUE(NightVision());
  EXPECT_TRUE(Form1->findChild<QAction*>("NightVision1")->isChecked());
  PressCtrlShiftN();
  ASSERT_TRUE(Form1->close());
  EXPECT_EQ(ReadFile(SettingsPath()), std::string(kWindowKeys) + "[view]\nnight_vision=0\n");
  Restart();
  EXPECT_FALSE(NightVision());
}

TEST_F(NightSettings, ReadByTheIniRulesAndNeverFromTheWindowsSection) {
  const struct {
    const char* file;
    bool on;
    const char* saved_as;  // the section after a save
  } cases[] = {
      {"[View]\r\n  Night_Vision = 1 \r\n", true, "[View]\r\nNight_Vision=1\r\n"},
      {"[view]\nnight_vision=yes\n", false, "[view]\nnight_vision=0\n"},
      {"[view]\nnight_vision=\n", false, "[view]\nnight_vision=\n"},
      {"[orvane]\nnight_vision=1\n", false, "[orvane]\nnight_vision=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(SettingsPath(), std::ios::binary) << c.file;
    Start();
    EXPECT_EQ(NightVision(), c.on);
    ASSERT_TRUE(Form1->close());
    const std::string saved = ReadFile(SettingsPath());
    EXPECT_NE(saved.find(c.saved_as), std::string::npos) << testing::PrintToString(saved);
    delete Form1;
    Form1 = nullptr;
    SetNightVision(false);
  }
}

}  // namespace
