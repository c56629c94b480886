#include "framing.h"

#include <charconv>
#include <cmath>
#include "query/words.h"

namespace nocturo {
namespace {

using nocturo::TrimBlanksAndTabs;

// Arc-seconds per radian over a thousand: µm over mm.
constexpr double kArcsecPerMicronPerMm = 206.264806;

constexpr long kLargestSensorSide = 100000;
constexpr long kLargestBinning = 1000;

// to_chars, never printf: the window runs under the user's locale, which
// may write a decimal comma.
std::string Number(double x) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 6).ptr);
}

bool Within(double x, double above, double most) { return std::isfinite(x) && x > above && x <= most; }

// Locale-free, so that a comma never reads as a decimal point.
bool ReadDouble(std::string_view t, double& x) {
  t = TrimBlanksAndTabs(t);
  if (t.empty()) return false;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(x);
}

bool ReadWhole(std::string_view t, long& x) {
  t = TrimBlanksAndTabs(t);
  if (t.empty()) return false;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
  return ec == std::errc() && end == t.data() + t.size();
}

}  // namespace

Framing FrameCamera(const Camera& c, bool colour_chart) {
  Framing f;
  if (c.sensor_width < 1 || c.sensor_width > kLargestSensorSide || c.sensor_height < 1 ||
      c.sensor_height > kLargestSensorSide) {
    f.problem = "the sensor must be 1 to " + std::to_string(kLargestSensorSide) +
                " pixels a side, not " + std::to_string(c.sensor_width) + "x" +
                std::to_string(c.sensor_height);
    return f;
  }
  if (!Within(c.pixel_size, 0, 1000)) {
    f.problem = "the pixel size must be above 0 and at most 1000 µm, not " + Number(c.pixel_size);
    return f;
  }
  if (!Within(c.focal_length, 0, 1e6)) {
    f.problem = "the focal length must be above 0 and at most 1000000 mm, not " +
                Number(c.focal_length);
    return f;
  }
  if (!Within(c.reducer, 0, 100)) {
    f.problem = "the reducer or Barlow factor must be above 0 and at most 100, not " +
                Number(c.reducer);
    return f;
  }
  if (c.binning < 1 || c.binning > kLargestBinning) {
    f.problem = "the binning must be 1 to " + std::to_string(kLargestBinning) + ", not " +
                std::to_string(c.binning);
    return f;
  }
  long b = c.binning;
  if (colour_chart) {
    while (c.sensor_width / b > kChartLargestSide || c.sensor_height / b > kChartLargestSide) ++b;
  }
  f.binning = b;
  f.width = c.sensor_width / b;
  f.height = c.sensor_height / b;
  if (f.width < 1 || f.height < 1) {
    f.problem = "binning " + std::to_string(b) + " leaves no whole pixel of a " +
                std::to_string(c.sensor_width) + "x" + std::to_string(c.sensor_height) + " sensor";
    return f;
  }
  if (b != c.binning) {
    f.note = "binned " + std::to_string(b) + "x" + std::to_string(b) + " (not " +
             std::to_string(c.binning) + "x" + std::to_string(c.binning) +
             "): the colour chart takes at most " + std::to_string(kChartLargestSide) +
             " pixels a side";
  }
  if (colour_chart && (f.width < kChartSmallestSide || f.height < kChartSmallestSide)) {
    f.problem = "the field is " + std::to_string(f.width) + "x" + std::to_string(f.height) +
                " pixels: the colour chart needs at least " + std::to_string(kChartSmallestSide) +
                " a side";
    return f;
  }
  const double scale = kArcsecPerMicronPerMm * c.pixel_size * static_cast<double>(b) /
                       (c.focal_length * c.reducer);
  char text[64];
  const std::string_view written(
      text, static_cast<size_t>(std::to_chars(text, text + sizeof text, scale,
                                              std::chars_format::fixed, 4).ptr - text));
  std::from_chars(written.data(), written.data() + written.size(), f.scale);
  if (!(f.scale > 0)) {
    f.problem = "the scale comes to " + Number(scale) +
                " arc-seconds per pixel, which four decimals write as 0";
    return f;
  }
  f.scale_text = written;
  f.fov_width = f.scale * static_cast<double>(f.width) / 60;
  f.fov_height = f.scale * static_cast<double>(f.height) / 60;
  return f;
}

std::string ReadCamera(std::string_view sensor, std::string_view pixel_size,
                       std::string_view focal_length, std::string_view reducer,
                       std::string_view binning, Camera& camera) {
  sensor = TrimBlanksAndTabs(sensor);
  size_t cross = sensor.find_first_of("xX");
  size_t cross_length = 1;
  if (cross == std::string_view::npos) {
    cross = sensor.find("\u00D7");
    cross_length = 2;
  }
  if (cross == std::string_view::npos ||
      !ReadWhole(sensor.substr(0, cross), camera.sensor_width) ||
      !ReadWhole(sensor.substr(cross + cross_length), camera.sensor_height)) {
    return "the sensor is WIDTHxHEIGHT in pixels, such as 6248x4176, not '" + std::string(sensor) +
           "'";
  }
  if (!ReadDouble(pixel_size, camera.pixel_size))
    return "the pixel size is a number of µm, such as 3.76, not '" + std::string(pixel_size) + "'";
  if (!ReadDouble(focal_length, camera.focal_length))
    return "the focal length is a number of mm, such as 800, not '" + std::string(focal_length) +
           "'";
  camera.reducer = 1;
  if (!TrimBlanksAndTabs(reducer).empty() && !ReadDouble(reducer, camera.reducer))
    return "the reducer is a factor, such as 0.8, not '" + std::string(reducer) + "'";
  camera.binning = 1;
  if (!TrimBlanksAndTabs(binning).empty() && !ReadWhole(binning, camera.binning))
    return "the binning is a whole number, such as 2, not '" + std::string(binning) + "'";
  return "";
}

}  // namespace nocturo
