// The camera framing dialog and position pasting on bare widgets: neither
// needs the whole window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "camera_framing.h"
#include "paste_position.h"
#include "settings/ini_file.h"

namespace {

// The label is found by its object name. findChild returns null if the dialog renames it, and the
// dereference would then crash.
QString Result(const CameraFramingDialog& d) {
  return d.findChild<QLabel*>("FramingResult")->text();
}
// The '&' that marks a keyboard mnemonic is stripped before comparing, so "&OK" matches too.
// Without such a button the answer is false.
bool OkEnabled(const CameraFramingDialog& d) {
  for (QPushButton* b : d.findChildren<QPushButton*>()) {
    if (b->text().remove('&') == "OK") return b->isEnabled();
  }
  return false;
}

TEST(CameraFramingDialog, ShowsTheFramingLiveAndReturnsIt) {
  // The values are sensor width and height, pixel size, focal length, reducer and binning; the
  // last argument is the colour chart flag. The expected scale is 206.265 * 3.76 / (800 * 0.8) =
  // 1.2118.
  CameraFramingDialog d({6248, 4176, 3.76, 800, 0.8, 1}, false);
  EXPECT_EQ(d.framing().width, 6248);
  EXPECT_EQ(d.framing().scale_text, "1.2118");
  EXPECT_EQ(Result(d), "Image: 6248 \u00d7 4176 pixels at 1.2118\u2033 a pixel\n"
                       "Field: 126.2\u2032 \u00d7 84.3\u2032 (2.10\u00b0 \u00d7 1.41\u00b0)");
  EXPECT_TRUE(OkEnabled(d));

  // Typed as the user types: the result follows each change.
  QSpinBox* binning = d.findChild<QSpinBox*>("Binning");
  // Selecting first makes the typed 2 replace the 1 instead of joining it.
  binning->selectAll();
  QTest::keyClicks(binning, "2");
  EXPECT_EQ(d.framing().width, 3124);
  EXPECT_TRUE(Result(d).startsWith("Image: 3124 \u00d7 2088 pixels at 2.4236\u2033")) << Result(d).toStdString();
  QDoubleSpinBox* focal = d.findChild<QDoubleSpinBox*>("FocalLength");
  focal->setValue(2000);
  d.findChild<QDoubleSpinBox*>("Reducer")->setValue(1);
  const nocturo::Camera c = d.camera();
  // camera() gives back the unbinned sensor, although the framing's width was halved to 3124.
  EXPECT_EQ(c.sensor_width, 6248);
  EXPECT_EQ(c.focal_length, 2000);
  EXPECT_EQ(c.binning, 2);
  // 206.265 * 3.76 * 2 / (2000 * 1) = 0.7756, so the binning typed earlier still counts.
  EXPECT_EQ(d.framing().scale_text, "0.7756");
}

TEST(CameraFramingDialog, TheColourChartBinsFurtherOrRefuses) {
  CameraFramingDialog d({6248, 4176, 3.76, 800, 0.8, 1}, true);
  // 6248 / 3 is about 2083, still over 2048, while 6248 / 4 = 1562 fits, so 4 is the smallest
  // binning that will do.
  EXPECT_EQ(d.framing().binning, 4);
  EXPECT_TRUE(Result(d).endsWith(
      "\nBinned 4x4 (not 1x1): the colour chart takes at most 2048 pixels a side."))
      << Result(d).toStdString();
  d.findChild<QSpinBox*>("SensorWidth")->setValue(1280);
  d.findChild<QSpinBox*>("SensorHeight")->setValue(960);
  // 1280 / 16 = 80 and 960 / 16 = 60. The height falls below 64, and binning further would only
  // shrink it, so the dialog refuses.
  d.findChild<QSpinBox*>("Binning")->setValue(16);
  EXPECT_EQ(Result(d), "The field is 80x60 pixels: the colour chart needs at least 64 a side.");
  EXPECT_FALSE(OkEnabled(d));
}

// The process id keeps test runs going on at the same time from sharing a file.
std::string Scratch(const char* name) {
  return testing::TempDir() + name + std::to_string(getpid()) + ".ini";
}
std::string Contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CameraSettings, OwnSectionBesideTheWindowsKeys) {
  const std::string path = Scratch("camera");
  {
    // The enclosing block closes the stream, so the text is in the file before TIniFile opens it.
    std::ofstream out(path);
    out << "[orvane]\nimageWidth=800\nimageScale=1.5\n";
  }
  nocturo::TIniFile ini(path);
  WriteCameraSettings(ini, {4144, 2822, 4.63, 530, 0.8, 2});
  // ini is still alive here, so the settings must reach the file during the write call and not
  // wait for its destructor. The section that was there before must come through unchanged.
  EXPECT_EQ(Contents(path),
            "[orvane]\nimageWidth=800\nimageScale=1.5\n[camera]\nsensor_width=4144\n"
            "sensor_height=2822\npixel_size=4.63\nfocal_length=530\nreducer=0.8\nbinning=2\n");
  // A second object reads the values back from the file. The comparisons are exact, so 4.63 and
  // 0.8 must survive the trip through text.
  nocturo::TIniFile again(path);
  const nocturo::Camera c = ReadCameraSettings(again);
  EXPECT_EQ(c.sensor_width, 4144);
  EXPECT_EQ(c.sensor_height, 2822);
  EXPECT_EQ(c.pixel_size, 4.63);
  EXPECT_EQ(c.focal_length, 530);
  EXPECT_EQ(c.reducer, 0.8);
  EXPECT_EQ(c.binning, 2);

  // A hand-edited file: an unreadable key keeps its default, a camera that
  // frames nothing gives the first camera back.
  {
    std::ofstream out(path);
    out << "[camera]\nsensor_width=4144\nsensor_height=2822\npixel_size=4,63\nfocal_length=530\n";
  }
  nocturo::TIniFile edited(path);
  // "4,63" with a comma does not read as a number, so the pixel size falls back to 3.76.
  EXPECT_EQ(ReadCameraSettings(edited).pixel_size, 3.76);
  {
    std::ofstream out(path);
    out << "[camera]\nbinning=9999\n";
  }
  nocturo::TIniFile broken(path);
  // Here the key is readable but the camera as a whole frames nothing, so binning returns to 1.
  EXPECT_EQ(ReadCameraSettings(broken).binning, 1);
  std::remove(path.c_str());
  nocturo::TIniFile missing(path);
  EXPECT_EQ(ReadCameraSettings(missing).sensor_width, 6248);
}

TEST(CameraFraming, OkFillsThroughTheWindowAndIsRememberedAtItsSave) {
  const std::string path = Scratch("framing");
  // With no file the dialog starts from the first camera. The scale expected below relies on its
  // reducer and binning of 1, which the test never sets.
  std::remove(path.c_str());
  QWidget window;
  auto* screen = new QWidget(&window);
  nocturo::Framing applied;
  CameraSettingsWriter writer;
  bool colour = true;
  QAction* command = InstallCameraFraming(
      {.owner = &window,
       .main_screen = screen,
       .colour_chart = [&] { return colour; },
       .apply = [&](const nocturo::Framing& f) { applied = f; },
       .save_with = [&](CameraSettingsWriter w) { writer = std::move(w); }},
      path);
  EXPECT_EQ(command->shortcut(), QKeySequence("Ctrl+Shift+F"));
  EXPECT_TRUE(screen->actions().contains(command));
  // The writer has to be handed over during installation, before the command is ever used.
  ASSERT_TRUE(writer);

  command->trigger();
  // trigger() must return with the dialog still open as a child of the window; a blocking dialog
  // would hang the test here.
  auto* dialog = window.findChild<CameraFramingDialog*>("CameraFramingDialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QSpinBox*>("SensorWidth")->setValue(4144);
  dialog->findChild<QSpinBox*>("SensorHeight")->setValue(2822);
  dialog->findChild<QDoubleSpinBox*>("PixelSize")->setValue(4.63);
  dialog->findChild<QDoubleSpinBox*>("FocalLength")->setValue(530);
  dialog->accept();
  // The colour chart is on: 4144 / 2 = 2072 is over 2048, so binning goes to 3. 4144 / 3 and 2822
  // / 3 are cut to 1381 and 940, and the scale is 206.265 * 4.63 * 3 / 530 = 5.4057.
  EXPECT_EQ(applied.width, 1381);
  EXPECT_EQ(applied.height, 940);
  EXPECT_EQ(applied.scale_text, "5.4057");

  nocturo::TIniFile ini(path);
  // The test plays the window's part at its save, passing its own ini file to the writer.
  writer(ini);
  nocturo::TIniFile back(path);
  EXPECT_EQ(ReadCameraSettings(back).sensor_width, 4144);
  EXPECT_EQ(ReadCameraSettings(back).pixel_size, 4.63);
  std::remove(path.c_str());
}

// Seven bare fields and a recorder for what pasting does.
class Pasting : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    for (int k = 0; k < 7; ++k) {
      fields_.push_back(new QLineEdit(&window_));
      layout->addWidget(fields_.back());
    }
    // Set after the loop so that it carries all seven fields, and before the install call that
    // uses it.
    parts_ = {.window = &window_,
              .main_screen = &window_,
              .fields = fields_,
              .fill = [this](const std::array<std::string, 6>& t) { filled_.push_back(t); },
              .refuse = [this](const QString& p) { refused_.push_back(p.toStdString()); }};
    command_ = InstallPastePosition(parts_);
    window_.show();
    window_.activateWindow();
    // Keyboard focus and shortcuts need an active window, so the key clicks in the tests depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  // Sends a real Ctrl+V to the focused field, so the test goes through the same key handling as a
  // user's paste.
  void PasteInto(int field, const QString& clipboard) {
    QApplication::clipboard()->setText(clipboard);
    fields_[field]->setFocus();
    QTest::keyClick(fields_[field], Qt::Key_V, Qt::ControlModifier);
  }

  QWidget window_;
  // Owned by window_ as their parent; these are plain pointers to it.
  std::vector<QLineEdit*> fields_;
  PastePositionParts parts_;
  QAction* command_ = nullptr;
  std::vector<std::array<std::string, 6>> filled_;
  std::vector<std::string> refused_;
};

TEST_F(Pasting, APositionIntoAnyFieldFillsAllSix) {
  for (int field = 0; field < 7; ++field) {
    PasteInto(field, "07h 36m 23.8s \u221269\u00b0 31\u2032 51\u2033");
    // The field stays empty because a recognised position goes to fill instead of being inserted
    // as text.
    EXPECT_EQ(fields_[field]->text(), "") << field;
  }
  ASSERT_EQ(filled_.size(), 7u);
  // The parts are RA hours, minutes, seconds, then Dec degrees, minutes, seconds, with the sign on
  // the degrees. The typographic minus U+2212 arrives as a plain '-'.
  EXPECT_EQ(filled_[6], (std::array<std::string, 6>{"07", "36", "23.8", "-69", "31", "51"}));
  EXPECT_TRUE(refused_.empty());
}

TEST_F(Pasting, OtherTextPastesAsItIsAndARefusedPositionChangesNothing) {
  PasteInto(3, "42.5");
  PasteInto(0, "M 31");
  EXPECT_EQ(fields_[3]->text(), "42.5");
  EXPECT_EQ(fields_[0]->text(), "M 31");
  // Six numbers have the shape of a position, so this is refused for its 24 hours and not pasted
  // as text.
  PasteInto(1, "24 00 00 +10 00 00");
  EXPECT_EQ(fields_[1]->text(), "");
  EXPECT_TRUE(filled_.empty());
  // Exactly one entry also shows that the two ordinary pastes above were not refused.
  EXPECT_EQ(refused_, std::vector<std::string>{"RA hours of 24 or more: 24"});
}

TEST_F(Pasting, TheContextMenusPasteDoesTheSame) {
  QApplication::clipboard()->setText("161.265, +13.7");
  QLineEdit* field = fields_[2];
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(field, &event);
  auto* menu = field->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  // The menu's own paste action is triggered, so the position must be caught on this route as well
  // as on Ctrl+V.
  QAction* paste = StandardPasteAction(menu);
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  menu->close();
  ASSERT_EQ(filled_.size(), 1u);
  // Two decimal numbers are taken as degrees: 161.265 / 15 = 10.751 hours, which is 10h 45m 3.6s,
  // and 13.7 degrees is 13 degrees 42 minutes.
  EXPECT_EQ(filled_[0], (std::array<std::string, 6>{"10", "45", "03.60", "+13", "42", "00.0"}));
  EXPECT_EQ(field->text(), "");
}

TEST_F(Pasting, PastePositionSaysWhyEvenForOneNumber) {
  EXPECT_EQ(command_->shortcut(), QKeySequence("Ctrl+Shift+V"));
  QApplication::clipboard()->setText("42");
  QTest::keyClick(&window_, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  // Ctrl+V leaves a lone number to paste as text, but this command asks for a position outright,
  // so it has to give a reason.
  EXPECT_EQ(refused_,
            std::vector<std::string>{"One number is not a position, which needs an RA and a Dec"});
  QApplication::clipboard()->setText("J104503.6+134200");
  QTest::keyClick(fields_[4], Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(filled_.size(), 1u);
  // The packed digits are split in place and kept as written, hence "03.6" and "00" where
  // converted degrees gave "03.60" and "00.0".
  EXPECT_EQ(filled_[0], (std::array<std::string, 6>{"10", "45", "03.6", "+13", "42", "00"}));
  EXPECT_EQ(fields_[4]->text(), "");
}

}  // namespace
