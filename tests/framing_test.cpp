/*
 * Checks how a camera and telescope become an image size, binning, scale and field of view, and
 * how the command line's texts become a Camera. FrameCamera is run over a table of known pairs and
 * over a table of refusals, where the exact message is compared. One test passes its result on to
 * cli::Compose, to show that the rounded scale text and the final address agree. ReadCamera gets
 * the same treatment, with good texts first and then one bad text per row.
 */
#include "query/framing.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/compose.h"

namespace nocturo {
namespace {

struct Pair {
  const char* what;
  // The braces in the tables give sensor width and height in pixels, pixel size in µm, focal
  // length in mm, reducer factor and binning, in that order.
  Camera camera;
  // True asks for the colour chart, which takes 64 to 2048 pixels a side. Binning is raised until
  // the longer side fits: 6248 / 3 is 2082, still too wide, while 6248 / 4 is 1562, so the result
  // is 4.
  bool colour;
  // Expected size after binning, in whole pixels with the remainder dropped: 4144 x 2822 at
  // binning 3 gives 1381 x 940.
  long width, height, binning;
  // Compared as text, since these four decimals are what goes into the address. For the first row,
  // 206.264806 x 3.76 / (800 x 0.8) is 1.21181, written "1.2118".
  const char* scale;
  // Follows from the whole pixels left after binning, so dropped remainders shrink it a little:
  // the 530 mm row has 124.45 at binning 1 but 124.42 at binning 3.
  double fov_width, fov_height;  // arc-minutes
  // True where the result's binning is above the camera's own; only then may FrameCamera leave a
  // note.
  bool binning_raised;
};

// Scales worked out as 206.264806 x pixel x binning / (focal x factor) to
// four decimals with exact decimals, outside this program.
const Pair kPairs[] = {
    {"ASI2600MC, 800 mm with 0.8 reducer", {6248, 4176, 3.76, 800, 0.8, 1}, false,
     6248, 4176, 1, "1.2118", 126.19, 84.34, false},
    {"ASI2600MC, 800 mm with 0.8 reducer, bin 2", {6248, 4176, 3.76, 800, 0.8, 2}, false,
     3124, 2088, 2, "2.4236", 126.19, 84.34, false},
    {"ASI2600MC, 800 mm with 0.8 reducer, colour", {6248, 4176, 3.76, 800, 0.8, 1}, true,
     1562, 1044, 4, "4.8472", 126.19, 84.34, true},
    {"ASI2600MC, 2000 mm", {6248, 4176, 3.76, 2000, 1, 1}, false,
     6248, 4176, 1, "0.3878", 40.38, 26.99, false},
    {"ASI2600MC, 2000 mm, colour from bin 2", {6248, 4176, 3.76, 2000, 1, 2}, true,
     1562, 1044, 4, "1.5511", 40.38, 26.99, true},
    {"ASI294MC, 530 mm", {4144, 2822, 4.63, 530, 1, 1}, false,
     4144, 2822, 1, "1.8019", 124.45, 84.75, false},
    {"ASI294MC, 530 mm, colour: 2072 is just too wide", {4144, 2822, 4.63, 530, 1, 2}, true,
     1381, 940, 3, "5.4057", 124.42, 84.69, true},
    {"Canon 6D, 2800 mm with 0.7 reducer", {5472, 3648, 6.55, 2800, 0.7, 1}, false,
     5472, 3648, 1, "0.6893", 62.86, 41.91, false},
    {"Canon 6D, 2800 mm with 0.7 reducer, colour", {5472, 3648, 6.55, 2800, 0.7, 1}, true,
     1824, 1216, 3, "2.0679", 62.86, 41.91, true},
    {"ASI183MC, 1200 mm with 2x Barlow", {5496, 3672, 2.4, 1200, 2, 1}, false,
     5496, 3672, 1, "0.2063", 18.90, 12.63, false},
    {"ASI533MC, 800 mm with 0.8 reducer, colour fits at bin 2", {3008, 3008, 3.76, 800, 0.8, 2},
     true, 1504, 1504, 2, "2.4236", 60.75, 60.75, false},
    {"ASI6200MC, 2000 mm, colour from bin 2 to 5", {9576, 6388, 3.76, 2000, 1, 2}, true,
     1915, 1277, 5, "1.9389", 61.88, 41.27, true},
    {"2048 a side fits as it is", {4096, 4096, 3.76, 800, 1, 2}, true,
     2048, 2048, 2, "1.9389", 66.18, 66.18, false},
    {"64 a side is enough", {640, 128, 5, 1000, 1, 2}, true,
     320, 64, 2, "2.0626", 11.00, 2.20, false},
};

TEST(FrameCamera, RealCamerasOnRealTelescopes) {
  for (const Pair& p : kPairs) {
    const Framing f = FrameCamera(p.camera, p.colour);
    // Stops at a refusal, as the numbers below mean nothing without a framing.
    ASSERT_EQ(f.problem, "") << p.what;
    EXPECT_EQ(f.width, p.width) << p.what;
    EXPECT_EQ(f.height, p.height) << p.what;
    EXPECT_EQ(f.binning, p.binning) << p.what;
    EXPECT_EQ(f.scale_text, p.scale) << p.what;
    // Half a unit of the table's second decimal.
    EXPECT_NEAR(f.fov_width, p.fov_width, 0.005) << p.what;
    EXPECT_NEAR(f.fov_height, p.fov_height, 0.005) << p.what;
    EXPECT_EQ(!f.note.empty(), p.binning_raised) << p.what << ": " << f.note;
    if (p.binning_raised) {
      EXPECT_NE(f.note.find("binned " + std::to_string(p.binning)), std::string::npos) << f.note;
    }
  }
}

TEST(FrameCamera, TheAddressShowsTheFieldTheScaleTextGives) {
  const Framing f = FrameCamera({6248, 4176, 3.76, 800, 0.8, 1}, false);
  cli::RunOptions o;
  o.Text(Field::Target) = "M 81";
  o.Text(Field::ImageSize) = std::to_string(f.width);
  o.Text(Field::ImageHeight) = std::to_string(f.height);
  // The rounded text is passed on, not the full value, and the expected address can tell them
  // apart: 6248 x 1.2118 / 3600 is 2.10315 and shows as 2.1031, while the unrounded 1.2118057
  // would show as 2.1032.
  o.Text(Field::ImageScale) = f.scale_text;
  o.Text(Field::Rotation) = "0";
  o.checked[0] = true;
  const cli::Result r = cli::Compose(o);
  ASSERT_EQ(r.status, cli::Status::Ok) << r.text;
  // 6248 x 1.2118 / 3600 and 4176 x 1.2118 / 3600 degrees.
  EXPECT_NE(r.text.find("&pixels=6248,4176&Size=2.1031,1.4057&"), std::string::npos) << r.text;
}

TEST(FrameCamera, RefusesWhatCannotBeFramed) {
  const struct {
    Camera camera;
    bool colour;
    // The colour rows fail on the size left after binning: 1280x960 at 16 is 80x60, and 10000x100
    // must go to binning 5 to fit its width, which leaves 20 rows. The last row's scale is
    // positive but would be written "0.0000", so it is refused too.
    const char* problem;
  } cases[] = {
      {{0, 4176, 3.76, 800, 1, 1}, false, "the sensor must be 1 to 100000 pixels a side, not 0x4176"},
      {{6248, 4176, 0, 800, 1, 1}, false,
       "the pixel size must be above 0 and at most 1000 µm, not 0"},
      {{6248, 4176, 3.76, -800, 1, 1}, false,
       "the focal length must be above 0 and at most 1000000 mm, not -800"},
      {{6248, 4176, 3.76, 800, 0, 1}, false,
       "the reducer or Barlow factor must be above 0 and at most 100, not 0"},
      {{6248, 4176, 3.76, 800, 1, 0}, false, "the binning must be 1 to 1000, not 0"},
      {{500, 400, 3.76, 800, 1, 600}, false, "binning 600 leaves no whole pixel of a 500x400 sensor"},
      {{1280, 960, 3.75, 800, 1, 16}, true,
       "the field is 80x60 pixels: the colour chart needs at least 64 a side"},
      {{10000, 100, 3.75, 800, 1, 1}, true,
       "the field is 2000x20 pixels: the colour chart needs at least 64 a side"},
      {{6248, 4176, 0.001, 900000, 1, 1}, false,
       "the scale comes to 2.29183e-07 arc-seconds per pixel, which four decimals write as 0"},
  };
  for (const auto& c : cases) {
    const Framing f = FrameCamera(c.camera, c.colour);
    EXPECT_EQ(f.problem, c.problem);
    // A refusal must not leave a scale behind that a caller could go on to use.
    EXPECT_EQ(f.scale_text, "") << c.problem;
  }
  // The survey images have no side limit of their own.
  EXPECT_EQ(FrameCamera({1280, 960, 3.75, 800, 1, 16}, false).problem, "");
}

TEST(ReadCamera, ReadsTheCommandLinesTexts) {
  Camera c;
  // An empty return means success, with the camera filled in.
  ASSERT_EQ(ReadCamera("6248x4176", "3.76", "800", "0.8", "2", c), "");
  EXPECT_EQ(c.sensor_width, 6248);
  EXPECT_EQ(c.sensor_height, 4176);
  EXPECT_EQ(c.pixel_size, 3.76);
  EXPECT_EQ(c.focal_length, 800);
  EXPECT_EQ(c.reducer, 0.8);
  EXPECT_EQ(c.binning, 2);
  // Blanks and a capital X are accepted. The same Camera is used again, so the empty reducer and
  // binning must overwrite the earlier 0.8 and 2 with 1.
  ASSERT_EQ(ReadCamera(" 5472 X 3648 ", "6.55", "2000", "", "", c), "");
  EXPECT_EQ(c.sensor_width, 5472);
  EXPECT_EQ(c.reducer, 1);
  EXPECT_EQ(c.binning, 1);
  // The multiplication sign is accepted in place of the letter x.
  ASSERT_EQ(ReadCamera("4144\u00d72822", "4.63", "530", "", "", c), "");
  EXPECT_EQ(c.sensor_height, 2822);

  const struct {
    // In the order of ReadCamera's arguments, then the message expected. A decimal comma, "inf"
    // and a fractional binning are refused, and each message quotes the text as it was given.
    const char *sensor, *pixel, *focal, *reducer, *binning, *problem;
  } bad[] = {
      {"6248*4176", "3.76", "800", "", "",
       "the sensor is WIDTHxHEIGHT in pixels, such as 6248x4176, not '6248*4176'"},
      {"6248x", "3.76", "800", "", "",
       "the sensor is WIDTHxHEIGHT in pixels, such as 6248x4176, not '6248x'"},
      {"6248x4176", "3,76", "800", "", "", "the pixel size is a number of µm, such as 3.76, not '3,76'"},
      {"6248x4176", "3.76", "", "", "", "the focal length is a number of mm, such as 800, not ''"},
      {"6248x4176", "3.76", "inf", "", "", "the focal length is a number of mm, such as 800, not 'inf'"},
      {"6248x4176", "3.76", "800", "x0.8", "", "the reducer is a factor, such as 0.8, not 'x0.8'"},
      {"6248x4176", "3.76", "800", "", "1.5", "the binning is a whole number, such as 2, not '1.5'"},
  };
  for (const auto& b : bad) {
    EXPECT_EQ(ReadCamera(b.sensor, b.pixel, b.focal, b.reducer, b.binning, c), b.problem);
  }
}

}  // namespace
}  // namespace nocturo
