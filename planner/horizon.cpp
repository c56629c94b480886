#include "planner/horizon.h"

#include <algorithm>
#include <cmath>

namespace nocturo::planner {

namespace {

double Wrapped(double az) {
  if (az >= 0 && az < 360.0) return az;  // what fmod gives, without its cost
  double a = std::fmod(az, 360.0);
  if (a < 0) a += 360.0;
  return a == 360.0 ? 0.0 : a;
}

}  // namespace

Horizon::Horizon(std::vector<HorizonPoint> points) {
  for (auto& p : points) {
    if (!std::isfinite(p.azimuth_deg) || !std::isfinite(p.altitude_deg)) continue;
    p.azimuth_deg = Wrapped(p.azimuth_deg);
    points_.push_back(p);
  }
  // Stable, so that among points of one azimuth the later one is last.
  std::stable_sort(points_.begin(), points_.end(),
                   [](const HorizonPoint& a, const HorizonPoint& b) {
                     return a.azimuth_deg < b.azimuth_deg;
                   });
  std::vector<HorizonPoint> kept;
  for (const auto& p : points_) {
    if (!kept.empty() && kept.back().azimuth_deg == p.azimuth_deg) kept.back() = p;
    else kept.push_back(p);
  }
  points_ = std::move(kept);
  // Where the search for each whole degree starts: the first point past it.
  // A profile has up to thousands of points, and the planner asks for tens
  // of thousands of azimuths a plan.
  first_past_.resize(360);
  for (size_t d = 0; d < 360; ++d)
    first_past_[d] = static_cast<uint32_t>(
        std::upper_bound(points_.begin(), points_.end(), static_cast<double>(d),
                         [](double a, const HorizonPoint& p) { return a < p.azimuth_deg; }) -
        points_.begin());
}

double Horizon::AltitudeDeg(double azimuth_deg) const {
  if (points_.empty()) return 0;
  if (points_.size() == 1) return points_.front().altitude_deg;
  if (!std::isfinite(azimuth_deg)) return NAN;
  const double az = Wrapped(azimuth_deg);
  // The first point past az, from the first one past its whole degree.
  auto hi = points_.begin() + first_past_[static_cast<size_t>(az)];
  while (hi != points_.end() && !(az < hi->azimuth_deg)) ++hi;
  // Between the last point and the first one the segment wraps through 360.
  const HorizonPoint& b = hi == points_.end() ? points_.front() : *hi;
  const HorizonPoint& a = hi == points_.begin() ? points_.back() : *(hi - 1);
  double span = b.azimuth_deg - a.azimuth_deg;
  double along = az - a.azimuth_deg;
  if (span <= 0) span += 360.0;
  if (along < 0) along += 360.0;
  return a.altitude_deg + (b.altitude_deg - a.altitude_deg) * (along / span);
}

}  // namespace nocturo::planner
