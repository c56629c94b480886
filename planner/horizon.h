// What stands around the user's site: the altitude of the visible horizon
// (trees, houses, hills) at each azimuth. Plain C++; the file forms that
// describe one are read elsewhere into the points here.
#pragma once

#include <cstdint>
#include <vector>

namespace nocturo::planner {

struct HorizonPoint {
  double azimuth_deg = 0;   // from north through east, 0..360
  double altitude_deg = 0;  // of the obstruction's top, observed
};

// Linear between points in azimuth, across 360/0; with no points, flat at 0.
class Horizon {
 public:
  Horizon() = default;
  // Points in any order; azimuths are taken modulo 360 and, where two share
  // one, the later one stands. Points that are not numbers are dropped.
  explicit Horizon(std::vector<HorizonPoint> points);

  double AltitudeDeg(double azimuth_deg) const;
  bool Flat() const { return points_.empty(); }
  const std::vector<HorizonPoint>& Points() const { return points_; }  // sorted by azimuth

 private:
  std::vector<HorizonPoint> points_;
  std::vector<uint32_t> first_past_;  // by whole degree of azimuth
};

}  // namespace nocturo::planner
