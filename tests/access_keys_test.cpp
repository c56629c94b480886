// Alt+letter on each screen: a shown control's access key wins over the
// menu bar's, and keys of hidden screens do nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/window_fixture.h"
#include "app/form_settings.h"
#include "app/unit1.h"
#include "query/query.h"
#include "shell/recording_services.h"

namespace {

std::string Shown() { return ShownScreens(); }

class AccessKeys : public StartedWindow {
 public:
  // As the keyboard sends it: to the window, which hands it on.
  static void AltKey(Qt::Key key) { QTest::keyClick(Form1->windowHandle(), key, Qt::AltModifier); }
};

bool OnTop() { return Form1->windowHandle()->flags() & Qt::WindowStaysOnTopHint; }

TEST_F(AccessKeys, AltAOnTheMainScreenTogglesAlwaysOnTop) {
  Form1->FilterScreen().CheckBox3->setChecked(true);  // "Clear &All" is hidden: the filters stay
  for (bool expected : {true, false}) {
    AltKey(Qt::Key_A);
    EXPECT_EQ(Form1->onTopBox->isChecked(), expected);
    EXPECT_EQ(OnTop(), expected) << "the box's click handler did not run";
    EXPECT_EQ(Shown(), "main") << "About must not open";
    EXPECT_EQ(QApplication::focusWidget(), Form1->onTopBox);
  }
  EXPECT_TRUE(Form1->FilterScreen().CheckBox3->isChecked());
}

TEST_F(AccessKeys, AltAOnTheFilterScreenClearsAllFilters) {
  Form1->SelectFilters1->trigger();
  for (size_t n = 0; n < 11; ++n) FilterBoxes.Box(n)->setChecked(true);
  AltKey(Qt::Key_A);
  for (size_t n = 0; n < 11; ++n) EXPECT_FALSE(FilterBoxes.Box(n)->isChecked());
  EXPECT_EQ(Shown(), "filter");
  EXPECT_FALSE(Form1->onTopBox->isChecked()) << "a hidden control took the key";
  EXPECT_FALSE(OnTop());
}

TEST_F(AccessKeys, AltAOnTheAboutScreenOpensAbout) {
  Form1->About1->trigger();
  Form1->AboutScreen().Button3->setFocus();
  AltKey(Qt::Key_A);
  EXPECT_EQ(Shown(), "about");
  EXPECT_EQ(QApplication::focusWidget(), Form1->AboutScreen().Button2) << "About1Click moves the focus";
  EXPECT_FALSE(Form1->onTopBox->isChecked());
  // And from the main screen once "&Always On top" is out of the way.
  Form1->AboutScreen().Button2->click();
  Form1->onTopBox->hide();
  AltKey(Qt::Key_A);
  EXPECT_EQ(Shown(), "about");
}

TEST_F(AccessKeys, KeysReachNoFieldOfAHiddenScreenAndAltLettersTypeNothing) {
  Form1->ed_Target->setFocus();
  QTest::keyClick(Form1->windowHandle(), Qt::Key_M);
  AltKey(Qt::Key_F);
  ASSERT_EQ(Shown(), "filter");
  QTest::keyClick(Form1->windowHandle(), Qt::Key_X);
  QTest::keyClick(Form1->windowHandle(), Qt::Key_1);
  AltKey(Qt::Key_C);  // "&Clear" is hidden
  AltKey(Qt::Key_Q);  // nobody's key
  EXPECT_EQ(Form1->ed_Target->text(), "m");
  Form1->FilterScreen().Button5->click();
  Form1->ed_Target->setFocus();
  AltKey(Qt::Key_Q);
  AltKey(Qt::Key_X);
  QTest::keyClick(Form1->windowHandle(), Qt::Key_N);
  EXPECT_EQ(Form1->ed_Target->text(), "mn");
}

TEST_F(AccessKeys, EveryOtherKeyOfEachScreenDoesItsOneThing) {
  using Services = nocturo::RecordingServices;
  struct Case {
    const char* screen;  // where the key is pressed
    Qt::Key key;
    std::function<bool(const Services&)> done;
    const char* after;  // the screen shown afterwards
  };
  const auto nothing = [](const Services& s) {
    return s.opened.empty() && s.data_errors.empty() && Form1->ed_Target->text() == "M 82";
  };
  const Case cases[] = {
      {"main", Qt::Key_R, [](const Services& s) { return s.data_errors.size() == 1; }, "main"},
      {"main", Qt::Key_C, [](const Services&) { return Form1->ed_Target->text().isEmpty(); },
       "main"},
      {"main", Qt::Key_F, nothing, "filter"},
      {"main", Qt::Key_H,
       [](const Services& s) {
         return s.opened == std::vector<std::string>{ExecutableFolder() + "nocturo.pdf"};
       },
       "main"},
      {"filter", Qt::Key_R, nothing, "main"},
      {"filter", Qt::Key_C, nothing, "filter"},  // "&Clear" is on the hidden main screen
      {"about", Qt::Key_V,
       [](const Services& s) { return s.opened == std::vector<std::string>{NOCTURO_HOME_PAGE}; },
       "about"},
      {"about", Qt::Key_R, nothing, "main"},
      {"about", Qt::Key_F, nothing, "filter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " Alt+" + QKeySequence(c.key).toString().toStdString());
    const std::string screen = c.screen;
    if (screen == "main") Form1->FilterScreen().Button5->click();
    if (screen == "filter") Form1->SelectFilters1->trigger();
    if (screen == "about") Form1->About1->trigger();
    ASSERT_EQ(Shown(), screen);
    Form1->ed_Target->setText("M 82");
    services_ = Services();
    AltKey(c.key);
    EXPECT_TRUE(c.done(services_)) << "opened " << services_.opened.size() << ", errors "
                                   << services_.data_errors.size() << ", target "
                                   << Form1->ed_Target->text().toStdString();
    EXPECT_EQ(Shown(), c.after);
    EXPECT_FALSE(Form1->onTopBox->isChecked());
  }
}

}  // namespace
