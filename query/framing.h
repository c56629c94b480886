// A camera on a telescope to the window's Width, Height and Scale: the
// image the user asks for shows the field their own camera sees. Plain C++.
#pragma once

#include <string>
#include <string_view>

namespace nocturo {

struct Camera {
  long sensor_width = 0;    // pixels
  long sensor_height = 0;   // pixels
  double pixel_size = 0;    // µm, square pixels
  double focal_length = 0;  // mm, of the telescope alone
  double reducer = 1;       // reducer (below 1) or Barlow (above 1) factor
  long binning = 1;
};

// The colour chart service takes 64 to 2048 pixels a side.
constexpr long kChartSmallestSide = 64;
constexpr long kChartLargestSide = 2048;

struct Framing {
  std::string problem;     // empty when what follows holds
  long width = 0;          // pixels: sensor width / binning, rounded down
  long height = 0;
  long binning = 0;        // as used; above the camera's when the chart needed it
  std::string scale_text;  // arc-seconds per pixel, four decimals, for the Scale field
  double scale = 0;        // the value of scale_text, which the address is composed from
  double fov_width = 0;    // arc-minutes: scale x pixels / 60
  double fov_height = 0;
  std::string note;        // says why the binning was raised; empty otherwise
};

// scale = 206.264806 x pixel size x binning / (focal length x reducer).
// For the colour chart a binned sensor beyond 2048 pixels a side takes the
// smallest larger whole binning that fits; below 64 pixels is a problem.
Framing FrameCamera(const Camera& camera, bool colour_chart);

// Reads the texts of the command line and lists ("6248x4176", "3.76", ...);
// an empty reducer or binning text stands for 1. Returns the problem, or ""
// with `camera` filled.
std::string ReadCamera(std::string_view sensor, std::string_view pixel_size,
                       std::string_view focal_length, std::string_view reducer,
                       std::string_view binning, Camera& camera);

}  // namespace nocturo
