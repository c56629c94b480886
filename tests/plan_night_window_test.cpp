// Plan Night in the real window on the offscreen platform: Ctrl+P with a
// remembered site, Enter on a row, Run; and the [plan] section written when
// the window saves its settings.
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include <fstream>
#include <functional>

#include "app/plan_night.h"
#include "app/plan_night_dialog.h"
#include "app/plan_table_model.h"
#include "app/unit1.h"
#include "catalog/catalog.h"
#include "form_settings.h"
#include "tests/test_files.h"
#include "tests/window_fixture.h"

namespace {

// Tries for about two seconds, 200 waits of 10 ms, with events handled meanwhile. A condition that
// already holds costs no wait. It is asked once more for the result, so it must be repeatable.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 200 && !condition(); ++i) QTest::qWait(10);
  return condition();
}

class PlanNightWindow : public StartedWindow {
 protected:
  // Looks afresh each time, and null means that no dialog exists. The tests wait for that null
  // after closing it, so a pointer must not be kept across the closing.
  static PlanNightDialog* Dialog() { return Form1->findChild<PlanNightDialog*>(); }
  // The order matters: it is that of the texts LookUpPosition returns, right ascension first.
  static QStringList Position() {
    QStringList texts;
    for (QLineEdit* e : {Form1->ed_Hr, Form1->ed_RaMin, Form1->ed_RaSec, Form1->ed_Deg,
                         Form1->ed_DecMin, Form1->Ed_DecSec})
      texts << e->text();
    return texts;
  }
  // Called before both runs, so the two addresses are made with the same camera values.
  static void Camera() {
    Form1->ed_ImageSize->setText("800");
    Form1->Ed_imageHeight->setText("600");
    Form1->ed_ImageScale->setText("1.5");
    Form1->ed_Rotation->setText("0");
    Form1->FilterScreen().CheckBox5->setChecked(true);
  }
};

TEST_F(PlanNightWindow, EnterOnARowFillsThePositionThatRunUses) {
  EXPECT_FALSE(PlanNightOpened(Form1)) << "nothing of the planner at start-up";
  // Written while the window is already running, so the section must be read when the planner
  // opens. The temporary stream closes at the end of the statement, before the key is sent.
  std::ofstream(SettingsPath()) << "[plan]\nlatitude=-31.27\nlongitude=149.06\n"
                                   "zone=Australia/Sydney\ntypes=globular clusters\n";
  Camera();
  Form1->ed_Target->setText("M 1");  // a stale name, which Run would prefer
  QTest::keyClick(Form1->ed_Target, Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([] { return Dialog() && Dialog()->isVisible(); }));
  EXPECT_TRUE(PlanNightOpened(Form1));
  QTableView* table = Dialog()->table();
  ASSERT_GT(table->model()->rowCount(), 3);
  for (int r = 0; r < table->model()->rowCount(); ++r)
    EXPECT_EQ(table->model()->index(r, PlanTableModel::kType).data().toString(), "globular cluster");

  table->setFocus();
  QTest::keyClick(table, Qt::Key_Down);
  QTest::keyClick(table, Qt::Key_Down);
  // Two Downs from row 0 lead to row 2. The name is read before Enter, because the table goes away
  // with the dialog.
  const QString name = table->model()->index(2, PlanTableModel::kObject).data().toString();
  QTest::keyClick(table, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([] { return !Dialog(); }));

  const nocturo::catalog::PositionLookUp found = nocturo::catalog::LookUpPosition(name.toStdString());
  ASSERT_EQ(found.problem, "");
  QStringList texts;
  for (const std::string& t : found.texts) texts << QString::fromStdString(t);
  EXPECT_EQ(Position(), texts) << "Look Up's texts for " << name.toStdString();
  EXPECT_EQ(Form1->ed_Target->text(), "");
  EXPECT_TRUE(Form1->Button1->hasFocus()) << "Run is the next key";
  QTest::keyClick(Form1->Button1, Qt::Key_Space);
  // An assertion, since opened[0] is read below.
  ASSERT_EQ(services_.opened.size(), 1u);

  // The same object through Look Up gives the same address.
  Form1->btnClearClick();
  Camera();
  for (size_t k = 0; k < 6; ++k) {
    QLineEdit* fields[] = {Form1->ed_Hr, Form1->ed_RaMin, Form1->ed_RaSec,
                           Form1->ed_Deg, Form1->ed_DecMin, Form1->Ed_DecSec};
    fields[k]->setText(texts[static_cast<int>(k)]);
  }
  // The address is compared inside the callback, which would check nothing if it were not called.
  bool composed = false;
  Form1->RunWith([&](const std::string& address) {
    composed = true;
    EXPECT_EQ(address, services_.opened[0]);
  });
  EXPECT_TRUE(composed);
}

TEST_F(PlanNightWindow, ChoicesAreSavedWithTheWindowsSettingsOnlyOnceOpened) {
  std::ofstream(SettingsPath()) << "[orvane]\nimageWidth=640\n";
  Form1->close();
  // What the window writes without the planner, kept as the baseline for the second half.
  const std::string untouched = nocturo::test_files::ReadFile(SettingsPath());
  EXPECT_EQ(untouched.find("[plan]"), std::string::npos) << "never opened: no section";

  // The old window has to be gone before Start() makes the next one.
  delete Form1;
  Form1 = nullptr;
  Start();
  QTest::keyClick(Form1->ed_Target, Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([] { return Dialog() && Dialog()->isVisible(); }));
  for (QLineEdit* e : Dialog()->findChildren<QLineEdit*>()) {
    if (e->accessibleName() == "Latitude") e->setText("48.5");
    if (e->accessibleName() == "Longitude") e->setText("-123.4");
  }
  // setText makes no key presses, and updateNow takes the values without waiting for the pause.
  Dialog()->updateNow();
  // Escape picks no object, yet the site typed must still be saved.
  QTest::keyClick(Dialog(), Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([] { return !Dialog(); }));
  Form1->close();
  const std::string saved = nocturo::test_files::ReadFile(SettingsPath());
  // The earlier content must come first and unchanged, with the plan section after it.
  EXPECT_EQ(saved.substr(0, untouched.size()), untouched);
  EXPECT_NE(saved.find("\n[plan]\nlatitude=48.5\nlongitude=-123.4\n"), std::string::npos) << saved;
}

}  // namespace
