// Every control of the three screens where the design puts it, measured
// relative to the client area below the menu bar.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <map>

#include "app/form_settings.h"
#include "app/night_vision.h"
#include "app/unit1.h"

namespace {

// Checks the window's layout against a typed table, once in each palette. The fixture builds the
// window, picks the palette, shows it and then has the two hidden screens built, so that every row
// of the table can be found by object name. The first test fixes the client area's place and size,
// which the second uses as the zero point for all positions. The second walks the table from top
// to bottom and adds up offsets, so a parent's row has to come before the rows of its children.
struct Placed {
  const char* name;
  // The position test looks this name up with at(), which throws if no earlier row has recorded
  // it.
  const char* parent;  // nullptr: the client area itself
  int left, top;
  int width, height;  // 0 x 0: sized by its text
};

// Typed from the design's tables; the screens as they stand at run time.
const Placed kDesign[] = {
    {"Splitter1", nullptr, 0, 0, 350, 1},
    {"Panel1", nullptr, 0, 1, 350, 281},
    {"filterPanel", nullptr, 0, 1, 350, 281},
    {"Panel2", nullptr, 20, 11, 310, 260},
    // main screen
    {"GroupBox1", "Panel1", 16, 8, 153, 241},
    {"Label1", "GroupBox1", 16, 16, 0, 0},
    {"ed_Target", "GroupBox1", 16, 32, 113, 21},
    {"Label2", "GroupBox1", 24, 72, 0, 0},
    {"Label3", "GroupBox1", 96, 72, 0, 0},
    {"Label4", "GroupBox1", 16, 88, 0, 0},
    {"ed_Hr", "GroupBox1", 16, 104, 41, 21},
    {"Label5", "GroupBox1", 16, 136, 0, 0},
    {"ed_RaMin", "GroupBox1", 16, 152, 41, 21},
    {"Label6", "GroupBox1", 16, 184, 0, 0},
    {"ed_RaSec", "GroupBox1", 16, 200, 41, 21},
    {"Label7", "GroupBox1", 88, 88, 0, 0},
    {"ed_Deg", "GroupBox1", 88, 104, 41, 21},
    {"Label8", "GroupBox1", 88, 136, 0, 0},
    {"ed_DecMin", "GroupBox1", 88, 152, 41, 21},
    {"Label9", "GroupBox1", 88, 184, 0, 0},
    {"Ed_DecSec", "GroupBox1", 88, 200, 41, 21},
    {"GroupBox2", "Panel1", 175, 8, 154, 182},
    {"Label10", "GroupBox2", 16, 16, 0, 0},
    {"Label25", "GroupBox2", 24, 32, 0, 0},
    {"Label26", "GroupBox2", 94, 32, 0, 0},
    {"ed_ImageSize", "GroupBox2", 16, 48, 49, 21},
    {"Ed_imageHeight", "GroupBox2", 88, 48, 49, 21},
    {"Label11", "GroupBox2", 17, 76, 121, 27},
    {"ed_ImageScale", "GroupBox2", 52, 109, 49, 21},
    {"Label16", "GroupBox2", 29, 136, 0, 0},
    {"Label27", "GroupBox2", 11, 132, 0, 0},
    {"ed_Rotation", "GroupBox2", 53, 155, 49, 21},
    {"Button1", "Panel1", 191, 227, 49, 25},
    {"btnClear", "Panel1", 268, 227, 49, 25},
    {"onTopBox", "Panel1", 206, 196, 105, 25},
    // filter screen
    {"Label18", "filterPanel", 124, 10, 0, 0},
    {"Button4", "filterPanel", 41, 168, 89, 25},
    {"Button5", "filterPanel", 153, 168, 153, 25},
    {"Label19", "filterPanel", 236, 54, 0, 0},
    {"Label20", "filterPanel", 236, 75, 0, 0},
    {"Label21", "filterPanel", 236, 96, 0, 0},
    {"Label22", "filterPanel", 236, 116, 0, 0},
    {"Label23", "filterPanel", 236, 137, 0, 0},
    {"CheckBox1", "filterPanel", 28, 32, 97, 17},
    {"CheckBox2", "filterPanel", 28, 53, 97, 17},
    {"CheckBox3", "filterPanel", 28, 74, 97, 17},
    {"CheckBox4", "filterPanel", 28, 94, 97, 17},
    {"CheckBox5", "filterPanel", 28, 115, 97, 17},
    {"CheckBox6", "filterPanel", 28, 136, 97, 17},
    {"CheckBox7", "filterPanel", 145, 73, 85, 17},
    {"CheckBox8", "filterPanel", 145, 114, 85, 17},
    {"CheckBox9", "filterPanel", 145, 94, 85, 17},
    {"CheckBox10", "filterPanel", 145, 52, 85, 17},
    {"CheckBox11", "filterPanel", 145, 135, 85, 17},
    // about screen
    {"Image1", "Panel2", 0, 0, 310, 260},
    {"Label12", "Panel2", 107, 24, 0, 0},
    {"Label24", "Panel2", 40, 48, 0, 0},
    {"Label13", "Panel2", 124, 72, 0, 0},
    {"Label15", "Panel2", 44, 88, 0, 0},
    {"Label17", "Panel2", 118, 112, 0, 0},
    {"Label14", "Panel2", 105, 128, 0, 0},
    {"Button3", "Panel2", 54, 160, 195, 25},
    {"Button2", "Panel2", 54, 216, 201, 25},
};

// In the designed palette and in night vision (the parameter).
class WindowGeometry : public ::testing::TestWithParam<bool> {
 public:
  // The settings file goes first, so that no stored position or text reaches the new window. The
  // constructor's result is not kept, because the window is reached through the global Form1.
  void SetUp() override {
    std::remove(SettingsPath().c_str());
    new TForm1;
    // The palette is chosen before the window is shown and before the hidden screens are built, so
    // both are laid out under it from the start.
    SetNightVision(GetParam());
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    // The hidden screens as they are built on first use, after the window
    // is shown and its palette chosen.
    Form1->FilterScreen();
    Form1->AboutScreen();
  }
  // Night vision is switched off while the window still exists, so the next test does not inherit
  // it. Form1 is cleared because delete leaves the global pointing at freed memory.
  void TearDown() override {
    SetNightVision(false);
    delete Form1;
    Form1 = nullptr;
    std::remove(SettingsPath().c_str());
  }
};

INSTANTIATE_TEST_SUITE_P(BothPalettes, WindowGeometry, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The text becomes the end of each test's name, so the two must differ
                           // and hold only letters, digits or underscores.
                           return info.param ? "NightVision" : "Designed";
                         });

TEST_P(WindowGeometry, TheClientAreaBelowTheMenuBarIs350By282) {
  QWidget* client = Form1->centralWidget();
  const QRect bar = Form1->menuBar()->geometry();
  EXPECT_EQ(bar.topLeft(), QPoint(0, 0));
  // The height 282 is the splitter's single row plus the 281 rows of a panel. With a menu bar 20
  // pixels high, the client area would start at (0, 20) and the window would be 350 by 302.
  EXPECT_EQ(client->geometry(), QRect(0, bar.height(), 350, 282));
  EXPECT_EQ(Form1->size(), QSize(350, bar.height() + 282))
      << "the window must end where the client area ends";
  EXPECT_TRUE(Form1->rect().contains(client->geometry())) << "the last rows are cut off";
}

TEST_P(WindowGeometry, EveryControlSitsWhereTheDesignPutsIt) {
  std::map<std::string, QPoint> origin;  // typed positions, relative to the client area
  QWidget* client = Form1->centralWidget();
  for (const Placed& p : kDesign) {
    SCOPED_TRACE(p.name);
    auto* w = Form1->findChild<QWidget*>(p.name);
    ASSERT_NE(w, nullptr);
    const QPoint base = p.parent ? origin.at(p.parent) : QPoint(0, 0);
    // Offsets add up along the parents. Panel1 lies at (0, 1), so GroupBox1 lies at (16, 9) and
    // ed_Hr, at (16, 104) inside it, is expected at (32, 113).
    origin[p.name] = base + QPoint(p.left, p.top);
    if (p.parent) {
      // The position alone would also match a control that sits at the right spot but belongs to
      // another parent, and so would not hide or move with its group.
      EXPECT_EQ(w->parentWidget()->objectName(), p.parent);
    }
    EXPECT_EQ(w->mapTo(client, QPoint(0, 0)), origin[p.name]);
    // Rows of 0 x 0 are checked for place only, as their size depends on the font.
    if (p.width) {
      EXPECT_EQ(w->size(), QSize(p.width, p.height));
    }
  }
}

}  // namespace
