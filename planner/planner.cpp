#include "planner/planner.h"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "planner/sky_common.h"
#include "planner/workers.h"

namespace nocturo::planner {
namespace {

using sky::TtJd;
using sky::Unit;
using sky::UtcJd;

constexpr double kDay = 86400;
constexpr double kUnixEpochJd = 2440587.5;
constexpr double kDeg = ERFA_DD2R;
// eraApco13 is the costly call (nutation, Earth's ephemeris). Between its
// steps the Sun's direction is interpolated to well under a second of arc and
// the Moon's to under half a minute (its parallax turns with the Earth).
constexpr double kFrameStep = 3600;
// Sun and Moon events are searched on this grid; extrema between samples
// are refined, so an event is missed only when it lasts under a minute or so.
constexpr double kScanStep = 600;
// Nothing a zone produces is longer than a day and an hour; past this the
// span is taken as a caller's mistake rather than planned slowly.
constexpr double kLongestSpan = 3 * kDay;
constexpr double kTrackStep = 600;
constexpr double kMoonRadiusKm = 1737.4;
constexpr double kHorizonRefraction = 34.0 / 60 * kDeg;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One eraApco13 frame and the Sun and Moon seen from the site at that moment.
struct Frame {
  UtcSeconds t = 0;
  eraASTROM astrom{};
  double sun[3]{};   // CIRS unit vector, apparent
  double moon[3]{};  // CIRS unit vector, topocentric
  double moon_au = 0;
};




// The night's steps on the plan's workers where a caller has started them
// (for a plan of many objects); alone on this thread otherwise, so that a
// night made for one object or a chart starts no threads.
void Share(size_t blocks, const std::function<void(size_t)>& work) {
  if (WorkersStarted()) {
    ForEachBlock(blocks, work);
  } else {
    for (size_t b = 0; b < blocks; ++b) work(b);
  }
}

struct Sample {
  UtcSeconds t;
  double f;
};

// f on a grid over [a, b], with each interior extremum of the samples
// refined (golden section) and added, so that a short dip below a level
// between two samples is still seen.
template <class F>
std::vector<Sample> Scan(const F& f, UtcSeconds a, UtcSeconds b) {
  const int n = std::max(2, static_cast<int>(std::ceil((b - a) / kScanStep)));
  std::vector<Sample> grid;
  grid.reserve(n + 1);
  for (int i = 0; i <= n; ++i) {
    const UtcSeconds t = i == n ? b : a + (b - a) * i / n;
    grid.push_back({t, f(t)});
  }
  std::vector<Sample> out;
  out.reserve(grid.size() + 8);
  out.push_back(grid[0]);
  for (int i = 1; i < n; ++i) {
    const double left = grid[i].f - grid[i - 1].f, right = grid[i + 1].f - grid[i].f;
    if (left * right < 0) {
      const double sign = left > 0 ? -1 : 1;  // minimise sign * f
      const double g = 0.5 * (3 - std::sqrt(5.0));
      double lo = grid[i - 1].t, hi = grid[i + 1].t;
      double x1 = lo + g * (hi - lo), x2 = hi - g * (hi - lo);
      double f1 = sign * f(x1), f2 = sign * f(x2);
      for (int k = 0; k < 40; ++k) {
        if (f1 < f2) {
          hi = x2, x2 = x1, f2 = f1;
          x1 = lo + g * (hi - lo), f1 = sign * f(x1);
        } else {
          lo = x1, x1 = x2, f1 = f2;
          x2 = hi - g * (hi - lo), f2 = sign * f(x2);
        }
      }
      const UtcSeconds te = (lo + hi) / 2;
      const Sample extremum{te, f(te)};
      // Keep the list in time order around the refined point.
      if (te < grid[i].t) {
        out.push_back(extremum);
        out.push_back(grid[i]);
      } else {
        out.push_back(grid[i]);
        out.push_back(extremum);
      }
      continue;
    }
    out.push_back(grid[i]);
  }
  out.push_back(grid[n]);
  return out;
}

struct Crossing {
  UtcSeconds t;
  bool rising;  // from below the level to at or above it
};

template <class F>
std::vector<Crossing> Crossings(const F& f, const std::vector<Sample>& samples, double level) {
  std::vector<Crossing> out;
  for (size_t i = 0; i + 1 < samples.size(); ++i) {
    const bool above_a = samples[i].f >= level, above_b = samples[i + 1].f >= level;
    if (above_a == above_b) continue;
    double lo = samples[i].t, hi = samples[i + 1].t;
    while (hi - lo > 0.01) {
      const double mid = (lo + hi) / 2;
      if ((f(mid) >= level) == above_a) lo = mid; else hi = mid;
    }
    out.push_back({(lo + hi) / 2, above_b});
  }
  return out;
}

struct Interval {
  UtcSeconds begin, end;
};

// Where f stays below the level, from the samples and their crossings.
std::vector<Interval> Below(const std::vector<Sample>& samples,
                            const std::vector<Crossing>& crossings, double level) {
  std::vector<Interval> out;
  bool below = samples.front().f < level;
  UtcSeconds from = samples.front().t;
  for (const Crossing& c : crossings) {
    if (below && c.rising) out.push_back({from, c.t});
    if (!c.rising) from = c.t;
    below = !c.rising;
  }
  if (below) out.push_back({from, samples.back().t});
  return out;
}

}  // namespace

double SunLimitDeg(Twilight t) {
  switch (t) {
    case Twilight::kAstronomical: return -18;
    case Twilight::kNautical: return -12;
    case Twilight::kCivil: return -6;
  }
  return -18;
}

struct Night::Impl {
  Site site;
  double min_altitude_deg = 0;
  Horizon horizon;
  // The horizon's lowest and highest points raise the minimum: nothing is
  // up below floor_deg, everything at or above the minimum is up above
  // top_deg. Between them the horizon at the object's azimuth decides.
  double floor_deg = 0, top_deg = 0;
  bool horizon_matters = false;
  double top_threshold_rad = 0;
  // How fast, at most, an object's clearance of the horizon changes, in
  // degrees a second: its altitude at the Earth's turning rate, and the
  // horizon's steepest slope times its azimuth's rate, which stays below
  // the turning rate times 1 + tan(altitude) up to the horizon's top.
  double clearance_rate = 1;
  // The azimuth's part of that bound alone, and the horizon's lowest and
  // highest altitude over runs of 2^level whole degrees of azimuth from
  // each degree (twice round, so no run wraps), so that a stretch of a path
  // can be shown to stay clear of it (or behind it) without sampling it.
  double azimuth_rate = 1;
  double turn_rate = 1;  // the Earth's, degrees a second, with the same margin
  static constexpr int kLevels = 10;
  std::vector<std::array<double, 720>> horizon_low, horizon_high;
  // The steepest slope of the horizon (degrees of altitude a degree of
  // azimuth) over the same runs: how fast the horizon can change under a
  // path near a point, rather than anywhere.
  std::vector<std::array<double, 720>> horizon_slope;
  bool Run(double from_deg, double to_deg, int& level, size_t& a, size_t& b) const;
  bool HorizonSlope(double from_deg, double to_deg, double& slope) const;
  // Refraction by unrefracted altitude, as eraAtioq applies it, on a fine
  // grid over the altitudes a horizon scan meets: the scan then needs only
  // eraHd2ae's hour angle to azimuth and altitude.
  double refraction_from_deg = 0, phi_rad = 0;
  std::vector<double> refraction_deg;
  static constexpr double kRefractionStep = 0.01;
  void TabulateRefraction(const std::vector<std::function<void()>>& beside);
  NightFacts facts;
  bool valid = false;
  std::vector<Frame> frames;
  double era_rate = 0;  // radians of Earth rotation angle per UTC second
  double threshold_rad = 0;  // unrefracted altitude seen at the minimum altitude
  size_t mid_frame = 0;
  // The Moon's CIRS direction every kTrackStep through darkness, for each
  // object's closest approach.
  std::vector<std::array<double, 3>> moon_track;
  UtcSeconds track_begin = 0;

  const Frame& Nearest(UtcSeconds t) const {
    const double step = (frames.back().t - frames.front().t) / (frames.size() - 1);
    const double k = std::round((t - frames.front().t) / step);
    return frames[static_cast<size_t>(std::clamp(k, 0.0, double(frames.size() - 1)))];
  }

  // The frame of the nearest step, turned to the moment t. Earth rotation
  // angle is linear in UT1 (= UTC here), so only eral needs to move; the
  // other fields eraAtioq reads (site, polar motion, refraction, diurnal
  // aberration) are the site's constants.
  eraASTROM At(UtcSeconds t, bool refraction) const {
    const Frame& f = Nearest(t);
    eraASTROM a = f.astrom;
    const double eral = f.astrom.eral + era_rate * (t - f.t);
    // eraAnp's fmod leaves an angle already in range as it is.
    a.eral = eral >= 0 && eral < 2 * ERFA_DPI ? eral : eraAnp(eral);
    if (!refraction) a.refa = a.refb = 0;
    return a;
  }

  // The Sun's or the Moon's CIRS direction at t, interpolated between steps.
  void Direction(double (Frame::*v)[3], UtcSeconds t, double out[3], double* moon_au = nullptr) const {
    const double t0 = frames.front().t;
    const double step = (frames.back().t - t0) / (frames.size() - 1);
    const double x = std::clamp((t - t0) / step, 0.0, double(frames.size() - 1));
    const size_t i = std::min(static_cast<size_t>(x), frames.size() - 2);
    const double w = x - i;
    const double* a = frames[i].*v;
    const double* b = frames[i + 1].*v;
    const double p[3] = {a[0] + w * (b[0] - a[0]), a[1] + w * (b[1] - a[1]),
                         a[2] + w * (b[2] - a[2])};
    Unit(p, out);
    if (moon_au) *moon_au = frames[i].moon_au + w * (frames[i + 1].moon_au - frames[i].moon_au);
  }

  // Altitude in radians of CIRS (ri, di) at t, as eraAtioq observes it.
  double Altitude(double ri, double di, UtcSeconds t, bool refraction) const {
    eraASTROM a = At(t, refraction);
    double aob, zob, hob, dob, rob;
    eraAtioq(ri, di, &a, &aob, &zob, &hob, &dob, &rob);
    return ERFA_DPI / 2 - zob;
  }

  double VectorAltitude(const double v[3], UtcSeconds t) const {
    double ri, di;
    eraC2s(const_cast<double*>(v), &ri, &di);
    return Altitude(ri, di, t, false);
  }

  double SunAltitude(UtcSeconds t) const {
    double v[3];
    Direction(&Frame::sun, t, v);
    return VectorAltitude(v, t);
  }

  double MoonAltitude(UtcSeconds t) const {
    double v[3];
    Direction(&Frame::moon, t, v);
    return VectorAltitude(v, t);
  }

  // The Moon's upper limb against the almanac horizon: zero at rise and set.
  double MoonLimb(UtcSeconds t) const {
    double v[3], au;
    Direction(&Frame::moon, t, v, &au);
    const double semidiameter = std::asin(kMoonRadiusKm * 1e3 / (au * ERFA_DAU));
    return VectorAltitude(v, t) + kHorizonRefraction + semidiameter;
  }

  bool Prepare(const Span& span);
  void FindDarkness(double limit_rad);
  void FindMoonEvents();
  double Illumination(UtcSeconds t) const;
  double MoonAgeDays(UtcSeconds t) const;
  double FindThreshold(double altitude_deg) const;
  double Clearance(double ri, double di, UtcSeconds t, double* altitude_deg = nullptr,
                   double* azimuth_deg = nullptr) const;
  bool HorizonRange(double from_deg, double to_deg, double& low, double& high) const;
};

bool Night::Impl::Prepare(const Span& span) {
  const double length = span.end - span.begin;
  if (!std::isfinite(site.latitude_deg) || !std::isfinite(site.longitude_deg) ||
      !std::isfinite(site.height_m) || std::abs(site.latitude_deg) > 90 ||
      std::abs(site.longitude_deg) > 360 || std::abs(site.height_m) > 100e3 ||
      !std::isfinite(min_altitude_deg) || !std::isfinite(length) || !(length > 0) ||
      length > kLongestSpan)
    return false;

  const double pressure_hpa = 1013.25 * std::exp(-site.height_m / 8500);
  const int n = std::max(1, static_cast<int>(std::ceil(length / kFrameStep)));
  frames.resize(n + 1);
  // eraApco13's steps, so that its Earth ephemeris serves the Sun and the
  // Moon too, and its equation of the origins, which nothing here reads, is
  // skipped. The time scales come first, here: ERFA fills its leap-second
  // table on first use.
  struct Steps {
    double tt1, tt2, ut11, ut12;
    double npb[3][3], x, y, s;                  // from the precession-nutation matrix
    double helio[2][3], bary[2][3], moon[2][3];  // Earth and Moon
  };
  std::vector<Steps> steps(frames.size());
  for (int i = 0; i <= n; ++i) {
    Frame& f = frames[i];
    f.t = i == n ? span.end : span.begin + length * i / n;
    const auto [u1, u2] = UtcJd(f.t);
    double tai1, tai2;
    Steps& s = steps[i];
    // Status +1 ("dubious year", past the leap-second table) is expected.
    if (eraUtctai(u1, u2, &tai1, &tai2) < 0) return false;
    eraTaitt(tai1, tai2, &s.tt1, &s.tt2);
    if (eraUtcut1(u1, u2, 0, &s.ut11, &s.ut12) < 0) return false;
  }
  // The two costly series, nutation and the Earth's ephemeris, each a block
  // of its own so that the workers share them out evenly. Each block writes
  // only its own frame's slots.
  Share(2 * steps.size(), [&steps](size_t task) {
    Steps& s = steps[task % steps.size()];
    if (task < steps.size()) {
      eraPnm06a(s.tt1, s.tt2, s.npb);
      eraBpn2xy(s.npb, &s.x, &s.y);
      s.s = eraS06(s.tt1, s.tt2, s.x, s.y);
    } else {
      eraEpv00(s.tt1, s.tt2, s.helio, s.bary);
      eraMoon98(s.tt1, s.tt2, s.moon);
    }
  });
  double refa, refb;
  eraRefco(pressure_hpa, 10, 0.5, 0.55, &refa, &refb);
  for (size_t i = 0; i < frames.size(); ++i) {
    Frame& f = frames[i];
    Steps& e = steps[i];
    eraApco(e.tt1, e.tt2, e.bary, e.helio[0], e.x, e.y, e.s, eraEra00(e.ut11, e.ut12),
            site.longitude_deg * kDeg, site.latitude_deg * kDeg, site.height_m, 0, 0,
            eraSp00(e.tt1, e.tt2), refa, refb, &f.astrom);

    // The Sun seen from the site: its barycentric place less the site's,
    // then aberration and the frame rotation, as eraAtciqz does for a star.
    double sun[3], sun_unit[3], sun_au, aberrated[3];
    for (int k = 0; k < 3; ++k) sun[k] = e.bary[0][k] - e.helio[0][k] - f.astrom.eb[k];
    Unit(sun, sun_unit, &sun_au);
    eraAb(sun_unit, f.astrom.v, sun_au, f.astrom.bm1, aberrated);
    eraRxp(f.astrom.bpn, aberrated, f.sun);

    // The Moon from the site: geocentric less the site's geocentric place.
    // Aberration and light time nearly cancel for the Moon (it shares the
    // Earth's orbital motion), so it is left geometric.
    double topo[3], topo_unit[3];
    for (int k = 0; k < 3; ++k) topo[k] = e.moon[0][k] - (f.astrom.eb[k] - e.bary[0][k]);
    Unit(topo, topo_unit, &f.moon_au);
    eraRxp(f.astrom.bpn, topo_unit, f.moon);
  }
  const auto [u1, u2] = UtcJd(span.begin);
  era_rate = eraAnpm(eraEra00(u1, u2 + 1.0 / 24) - eraEra00(u1, u2)) / 3600;
  return true;
}

void Night::Impl::FindDarkness(double limit_rad) {
  const Span& span = facts.span;
  const auto sun = [this](UtcSeconds t) { return SunAltitude(t); };
  const std::vector<Sample> samples = Scan(sun, span.begin, span.end);
  const std::vector<Crossing> dark_edges = Crossings(sun, samples, limit_rad);
  const std::vector<Interval> dark = Below(samples, dark_edges, limit_rad);

  const std::vector<Crossing> horizon = Crossings(sun, samples, 0.0);
  for (const Crossing& c : horizon)
    if (!c.rising) { facts.sunset = c.t; break; }
  for (auto c = horizon.rbegin(); c != horizon.rend(); ++c)
    if (c->rising && (!facts.sunset || c->t > *facts.sunset)) { facts.sunrise = c->t; break; }

  if (dark.empty()) {
    facts.darkness = NightFacts::Darkness::kNone;
    // The Sun's lowest moment stands in for the middle of a darkness.
    const auto lowest = std::min_element(samples.begin(), samples.end(),
                                         [](const Sample& a, const Sample& b) { return a.f < b.f; });
    facts.dusk = facts.dawn = lowest->t;
    return;
  }
  const Interval longest = *std::max_element(dark.begin(), dark.end(), [](auto& a, auto& b) {
    return a.end - a.begin < b.end - b.begin;
  });
  facts.dusk = longest.begin;
  facts.dawn = longest.end;
  facts.darkness = longest.begin == span.begin && longest.end == span.end
                       ? NightFacts::Darkness::kAllDay
                       : NightFacts::Darkness::kNormal;
}

void Night::Impl::FindMoonEvents() {
  const auto limb = [this](UtcSeconds t) { return MoonLimb(t); };
  const std::vector<Sample> samples = Scan(limb, facts.dusk, facts.dawn);
  for (const Crossing& c : Crossings(limb, samples, 0.0)) {
    if (c.rising && !facts.moon_rise) facts.moon_rise = c.t;
    if (!c.rising && !facts.moon_set) facts.moon_set = c.t;
  }
}

// Geocentric, as almanacs give it: half of one plus the cosine of the
// Sun-Moon-Earth angle.
double Night::Impl::Illumination(UtcSeconds t) const {
  const auto [tt1, tt2] = TtJd(t);
  double helio[2][3], bary[2][3], moon[2][3];
  eraEpv00(tt1, tt2, helio, bary);
  eraMoon98(tt1, tt2, moon);
  double to_earth[3], to_sun[3];
  for (int k = 0; k < 3; ++k) {
    to_earth[k] = -moon[0][k];
    to_sun[k] = -helio[0][k] - moon[0][k];
  }
  return 50 * (1 + std::cos(eraSepp(to_earth, to_sun)));
}


// Days from the full Moon nearest in phase.
double Night::Impl::MoonAgeDays(UtcSeconds t) const {
  return std::abs(t - sky::NearestFullMoon(t)) / kDay;
}

// The unrefracted altitude that eraAtioq's refraction lifts to the minimum
// altitude; refraction depends on altitude alone at one site, so this is one
// number for the night.
double Night::Impl::FindThreshold(double altitude_deg) const {
  const Frame& f = frames[mid_frame];
  const auto observed = [&](double el) {
    double ha, dec;
    // eraApco13 leaves astrom.phi unset; the sine and cosine are there.
    eraAe2hd(0, el, std::atan2(f.astrom.sphi, f.astrom.cphi), &ha, &dec);
    return Altitude(eraAnp(f.astrom.eral - ha), dec, f.t, true);
  };
  const double target = altitude_deg * kDeg;
  double lo = target - 5 * kDeg, hi = target + 0.1 * kDeg;
  for (int k = 0; k < 60; ++k) {
    const double mid = (lo + hi) / 2;
    (observed(mid) < target ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// How far the observed altitude stands above the horizon at the observed
// azimuth, in degrees. Asked only within the time above the floor, where
// the horizon alone decides; so a horizon far below the floor lets the scan
// take long steps even where the object is just above the floor.
double Night::Impl::Clearance(double ri, double di, UtcSeconds t, double* altitude_deg,
                              double* azimuth_deg) const {
  const Frame& f = Nearest(t);
  const double hour_angle = f.astrom.eral + era_rate * (t - f.t) - ri;
  double az, el;
  eraHd2ae(hour_angle, di, phi_rad, &az, &el);
  const double el_deg = el / kDeg;
  const double x = std::clamp((el_deg - refraction_from_deg) / kRefractionStep, 0.0,
                              double(refraction_deg.size() - 2));
  const size_t k = static_cast<size_t>(x);
  const double r = refraction_deg[k] + (refraction_deg[k + 1] - refraction_deg[k]) * (x - k);
  if (altitude_deg) *altitude_deg = el_deg + r;
  if (azimuth_deg) *azimuth_deg = az / kDeg;
  return el_deg + r - horizon.AltitudeDeg(az / kDeg);
}

// Block by block (on the workers, see Share), with the tasks `beside` (the
// rest of the constructor's work that needs the darkness) among them.
void Night::Impl::TabulateRefraction(const std::vector<std::function<void()>>& beside) {
  const Frame& f = frames[mid_frame];
  // eraApco13 leaves astrom.phi unset; the sine and cosine are there.
  const double phi = phi_rad = std::atan2(f.astrom.sphi, f.astrom.cphi);
  refraction_from_deg = std::max(-5.0, floor_deg - 1);
  const double to = std::min(90.0, top_deg + 1);
  const size_t n = static_cast<size_t>(std::ceil((to - refraction_from_deg) / kRefractionStep)) + 2;
  refraction_deg.resize(n);
  // What Altitude(ri, dec, f.t, ...) would observe with, taken once.
  const eraASTROM refracted = At(f.t, true), unrefracted = At(f.t, false);
  constexpr size_t kBlock = 64;
  Share(beside.size() + (n + kBlock - 1) / kBlock, [&](size_t task) {
    if (task < beside.size()) return beside[task]();
    const size_t block = task - beside.size();
    eraASTROM with = refracted, without = unrefracted;
    for (size_t k = block * kBlock; k < std::min(n, (block + 1) * kBlock); ++k) {
      const double el = (refraction_from_deg + k * kRefractionStep) * kDeg;
      double ha, dec;
      eraAe2hd(0, el, phi, &ha, &dec);
      const double ri = eraAnp(f.astrom.eral - ha);
      double aob, zob_with, zob_without, hob, dob, rob;
      eraAtioq(ri, dec, &with, &aob, &zob_with, &hob, &dob, &rob);
      eraAtioq(ri, dec, &without, &aob, &zob_without, &hob, &dob, &rob);
      refraction_deg[k] = ((ERFA_DPI / 2 - zob_with) - (ERFA_DPI / 2 - zob_without)) / kDeg;
    }
  });
}

// The horizon's lowest and highest altitude over the azimuths from from_deg
// to to_deg (increasing, either may lie outside 0..360), from whole degrees
// that cover them.
// The two runs of whole degrees whose union covers the azimuths from
// from_deg to to_deg (increasing, either may lie outside 0..360).
bool Night::Impl::Run(double from_deg, double to_deg, int& level, size_t& a, size_t& b) const {
  if (!(to_deg >= from_deg)) return false;
  if (!(to_deg - from_deg < 359) || horizon_low.empty()) return false;
  const double start = std::floor(from_deg);
  const long count = static_cast<long>(std::floor(to_deg) - start) + 1;  // 1..360
  const long first = ((static_cast<long>(start) % 360) + 360) % 360;
  level = 0;
  while ((2L << level) <= count) ++level;
  a = static_cast<size_t>(first);
  b = static_cast<size_t>(first + count - (1L << level));
  return true;
}

// The horizon's lowest and highest altitude over those azimuths.
bool Night::Impl::HorizonRange(double from_deg, double to_deg, double& low, double& high) const {
  int level;
  size_t a, b;
  if (!Run(from_deg, to_deg, level, a, b)) return false;
  low = std::min(horizon_low[level][a], horizon_low[level][b]);
  high = std::max(horizon_high[level][a], horizon_high[level][b]);
  return true;
}

bool Night::Impl::HorizonSlope(double from_deg, double to_deg, double& slope) const {
  int level;
  size_t a, b;
  if (!Run(from_deg, to_deg, level, a, b)) return false;
  slope = std::max(horizon_slope[level][a], horizon_slope[level][b]);
  return true;
}

Night::Night(const Site& site, const Span& span, Twilight twilight, double min_altitude_deg)
    : Night(site, span, twilight, min_altitude_deg, Horizon()) {}

Night::Night(const Site& site, const Span& span, Twilight twilight, double min_altitude_deg,
             Horizon horizon)
    : impl_(new Impl) {
  Impl& m = *impl_;
  m.site = site;
  m.min_altitude_deg = min_altitude_deg;
  m.floor_deg = m.top_deg = min_altitude_deg;
  if (!horizon.Flat()) {
    double low = horizon.Points().front().altitude_deg, high = low;
    for (const HorizonPoint& p : horizon.Points()) {
      low = std::min(low, p.altitude_deg);
      high = std::max(high, p.altitude_deg);
    }
    m.floor_deg = std::max(min_altitude_deg, low);
    m.top_deg = std::max(m.floor_deg, high);
    m.horizon_matters = m.top_deg > m.floor_deg;
    const std::vector<HorizonPoint>& p = horizon.Points();
    double slope = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      const HorizonPoint& a = p[i];
      const HorizonPoint& b = p[(i + 1) % p.size()];
      double span = b.azimuth_deg - a.azimuth_deg;
      if (span <= 0) span += 360;
      slope = std::max(slope, std::abs(b.altitude_deg - a.altitude_deg) / span);
    }
    constexpr double kTurnDegPerSecond = 360.0 / 86164.0905;
    const double tan_top = m.top_deg < 89 ? std::tan(m.top_deg * kDeg) : 1e9;
    m.clearance_rate = kTurnDegPerSecond * (1 + slope * (1 + tan_top)) * 1.05;
    m.azimuth_rate = kTurnDegPerSecond * (1 + tan_top) * 1.05;
    m.turn_rate = kTurnDegPerSecond * 1.05;
    m.horizon_low.resize(Impl::kLevels);
    m.horizon_high.resize(Impl::kLevels);
    m.horizon_slope.resize(Impl::kLevels);
    m.horizon_slope[0].fill(0);
    for (size_t i = 0; i < p.size(); ++i) {
      const HorizonPoint& a = p[i];
      const HorizonPoint& b = p[(i + 1) % p.size()];
      double span = b.azimuth_deg - a.azimuth_deg;
      if (span <= 0) span += 360;
      const double steep = std::abs(b.altitude_deg - a.altitude_deg) / span;
      // Every whole degree the segment touches, twice round.
      const long from = static_cast<long>(std::floor(a.azimuth_deg));
      const long to = static_cast<long>(std::floor(a.azimuth_deg + span));
      for (long d = from; d <= to && d < from + 361; ++d) {
        const size_t k = static_cast<size_t>(d % 360);
        for (const size_t twice : {k, k + 360})
          m.horizon_slope[0][twice] = std::max(m.horizon_slope[0][twice], steep);
      }
    }
    for (size_t k = 0; k < 720; ++k) {
      const double az = static_cast<double>(k % 360);
      double low = std::min(horizon.AltitudeDeg(az), horizon.AltitudeDeg(az + 1));
      double high = std::max(horizon.AltitudeDeg(az), horizon.AltitudeDeg(az + 1));
      for (const HorizonPoint& q : p) {
        if (q.azimuth_deg > az && q.azimuth_deg < az + 1) {
          low = std::min(low, q.altitude_deg);
          high = std::max(high, q.altitude_deg);
        }
      }
      m.horizon_low[0][k] = low;
      m.horizon_high[0][k] = high;
    }
    for (int level = 1; level < Impl::kLevels; ++level) {
      const size_t half = size_t{1} << (level - 1);
      for (size_t k = 0; k < 720; ++k) {
        const size_t j = std::min(k + half, size_t{719});
        m.horizon_low[level][k] = std::min(m.horizon_low[level - 1][k], m.horizon_low[level - 1][j]);
        m.horizon_high[level][k] = std::max(m.horizon_high[level - 1][k], m.horizon_high[level - 1][j]);
        m.horizon_slope[level][k] =
            std::max(m.horizon_slope[level - 1][k], m.horizon_slope[level - 1][j]);
      }
    }
  }
  m.horizon = std::move(horizon);
  m.facts.span = span;
  m.facts.darkness = NightFacts::Darkness::kNone;
  m.facts.dusk = m.facts.dawn = std::isfinite(span.begin) ? span.begin : 0;
  m.valid = m.Prepare(span);
  if (!m.valid) {
    m.frames.clear();
    return;
  }
  m.FindDarkness(SunLimitDeg(twilight) * kDeg);
  const UtcSeconds middle = m.facts.Middle();
  m.mid_frame = static_cast<size_t>(&m.Nearest(middle) - m.frames.data());
  // What needs only the darkness, side by side (the refraction table too):
  // the thresholds, the Moon's phase and its rising and setting.
  std::vector<std::function<void()>> beside = {
      [&m, middle] { m.facts.moon_age_days = m.MoonAgeDays(middle); },
      [&m] { m.threshold_rad = m.FindThreshold(m.floor_deg); },
      [&m, middle] { m.facts.moon_illumination_percent = m.Illumination(middle); },
  };
  if (m.horizon_matters)
    beside.push_back([&m] { m.top_threshold_rad = m.FindThreshold(m.top_deg); });
  if (m.facts.darkness != NightFacts::Darkness::kNone) {
    beside.push_back([&m] {
      m.FindMoonEvents();
      m.track_begin = m.facts.dusk;
      for (UtcSeconds t = m.facts.dusk; t <= m.facts.dawn; t += kTrackStep) {
        std::array<double, 3> p;
        m.Direction(&Frame::moon, t, p.data());
        m.moon_track.push_back(p);
      }
    });
  }
  if (m.horizon_matters) {
    m.TabulateRefraction(beside);
  } else {
    Share(beside.size(), [&beside](size_t i) { beside[i](); });
    m.top_threshold_rad = m.threshold_rad;
  }
}

Night::~Night() { delete impl_; }
Night::Night(Night&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}
Night& Night::operator=(Night&& other) noexcept {
  if (this != &other) {
    delete impl_;
    impl_ = std::exchange(other.impl_, nullptr);
  }
  return *this;
}

const NightFacts& Night::Facts() const { return impl_->facts; }
const Site& Night::GetSite() const { return impl_->site; }
double Night::MinAltitudeDeg() const { return impl_->min_altitude_deg; }
const Horizon& Night::GetHorizon() const { return impl_->horizon; }

Visibility Night::Plan(const Target& target) const {
  const Impl& m = *impl_;
  Visibility v;
  if (!m.valid || m.facts.darkness == NightFacts::Darkness::kNone ||
      !std::isfinite(target.ra_deg) || !std::isfinite(target.dec_deg))
    return v;
  const UtcSeconds dusk = m.facts.dusk, dawn = m.facts.dawn, middle = m.facts.Middle();
  const Frame& mid_frame = m.frames[m.mid_frame];

  // The object's CIRS place barely moves in a night (annual aberration and
  // precession: about a second of arc), so one eraAtciqz serves throughout.
  double ri, di;
  eraASTROM astrom = mid_frame.astrom;
  eraAtciqz(target.ra_deg * kDeg, target.dec_deg * kDeg, &astrom, &ri, &di);

  // The hour angle is eral - ri: the rotation eraAtioq starts with. It grows
  // at the rate of the Earth rotation angle, so culminations come once per
  // sidereal day.
  const double period = 2 * ERFA_DPI / m.era_rate;
  const double hour_angle_mid =
      eraAnpm(mid_frame.astrom.eral + m.era_rate * (middle - mid_frame.t) - ri);
  const UtcSeconds transit = middle - hour_angle_mid / m.era_rate;
  const double upper = m.Altitude(ri, di, transit, true);
  v.transit = transit;
  v.transit_altitude_deg = upper / kDeg;

  // Observed altitude falls with |hour angle| on both sides of the meridian
  // (refraction keeps the order), so the time above a level is |H| <= H0
  // around each culmination, H0 where the unrefracted altitude meets the
  // level's threshold.
  const double sphi = mid_frame.astrom.sphi, cphi = mid_frame.astrom.cphi;
  const double altitude_rate = m.turn_rate * std::abs(cphi);
  const double sdec = std::sin(di), cdec = std::cos(di);
  const auto above_level = [&](double threshold_rad, double level_deg) {
    const double c = (std::sin(threshold_rad) - sphi * sdec) / (cphi * cdec);
    double half_width;  // seconds either side of a culmination; < 0: never above
    if (upper < level_deg * kDeg || !(c < 1)) {
      half_width = -1;  // also a site at a pole (0 / 0) whose object is low
    } else if (c <= -1) {
      half_width = period;  // circumpolar above the level
    } else {
      half_width = std::acos(c) / m.era_rate;
    }
    // A span of at most three days holds at most five culminations.
    std::vector<Interval> out;
    if (half_width >= period / 2) {
      out.push_back({dusk, dawn});
    } else if (half_width >= 0) {
      const long first = static_cast<long>(std::floor((dusk - transit) / period)) - 1;
      const long last = static_cast<long>(std::ceil((dawn - transit) / period)) + 1;
      for (long k = first; k <= last && out.size() < 8; ++k) {
        const UtcSeconds culmination = transit + k * period;
        const Interval i{std::max(dusk, culmination - half_width),
                         std::min(dawn, culmination + half_width)};
        if (i.end > i.begin) out.push_back(i);
      }
    }
    return out;
  };
  std::vector<Interval> above = above_level(m.threshold_rad, m.floor_deg);
  if (m.horizon_matters && !above.empty()) {
    // Above the horizon's highest point the object is up; below it, the
    // horizon at its azimuth decides, found on a grid and refined.
    const std::vector<Interval> sure = above_level(m.top_threshold_rad, m.top_deg);
    std::vector<Interval> up = sure;
    const auto g = [&](UtcSeconds t) { return m.Clearance(ri, di, t); };
    struct Seen {
      UtcSeconds t;
      double g, altitude, azimuth;
    };
    const auto see = [&](UtcSeconds t) {
      Seen s{t, 0, 0, 0};
      s.g = m.Clearance(ri, di, t, &s.altitude, &s.azimuth);
      return s;
    };
    const double upper_deg = upper / kDeg;
    // Whether the clearance keeps the sign it has at p.t all through
    // [p.t, q.t]: the altitude lies between its values at the ends (or the
    // culmination's, when one falls inside), the azimuth within what its
    // fastest change allows from both ends, and the horizon over those
    // azimuths stays below (or above) it. Halved a few times where that is
    // not enough. Then sampling the stretch could find no edge, so it need
    // not be sampled.
    const auto keeps_sign = [&](const auto& self, const Seen& p, const Seen& q,
                                int depth) -> bool {
      if ((p.g >= 0) != (q.g >= 0)) return false;
      const double width = q.t - p.t;
      const double culmination = transit + std::ceil((p.t - transit) / period) * period;
      const double lower = culmination - period / 2;
      const bool over_lower = (lower > p.t && lower < q.t) ||
                              (lower + period > p.t && lower + period < q.t);
      const double swing = m.azimuth_rate * width;
      if (!over_lower && swing < 180) {
        constexpr double kMargin = 1e-3;  // degrees, for rounding and aberration
        double turn = std::fmod(q.azimuth - p.azimuth, 360.0);
        if (turn > 180) turn -= 360;
        if (turn <= -180) turn += 360;
        double low, high;
        if (m.HorizonRange(p.azimuth + (turn - swing) / 2, p.azimuth + (turn + swing) / 2, low,
                           high)) {
          if (p.g >= 0) {
            if (std::min(p.altitude, q.altitude) - high > kMargin) return true;
          } else {
            double top = std::max(p.altitude, q.altitude);
            if (culmination < q.t) top = std::max(top, upper_deg);
            if (top + kMargin - low < 0) return true;
          }
        }
      }
      if (depth == 0 || width < 240) return false;
      const Seen mid = see((p.t + q.t) / 2);
      return self(self, p, mid, depth - 1) && self(self, mid, q, depth - 1);
    };
    const auto scan = [&](UtcSeconds a, UtcSeconds b) {
      constexpr double kStep = 120, kPrecision = 0.5;
      Seen seen = see(a);
      double g_previous = seen.g;
      bool was = g_previous >= 0;
      UtcSeconds from = a, previous = a;
      std::optional<Seen> last;
      int since_try = 0;
      bool try_now = true;
      while (previous < b) {
        if (try_now || ++since_try >= 6) {
          if (!last) last = see(b);
          if (keeps_sign(keeps_sign, seen, *last, 3)) break;
          since_try = 0;
          try_now = false;
        }
        // No edge lies nearer than the clearance over its fastest change:
        // anywhere (clearance_rate), or near here, for twice and more that
        // stretch while it pays: the altitude changing at most at the turning
        // rate times cos(latitude), the azimuth at most at that rate times
        // |sin(latitude)| + cos(latitude) tan|altitude|, under the horizon's
        // steepest slope over the azimuths it can reach.
        double reach = std::abs(g_previous) / m.clearance_rate;
        for (double d = 2 * std::max(kStep, reach); previous + reach < b; d *= 2) {
          const double rise = altitude_rate * d;
          // A degree more for refraction, which the observed altitude holds.
          const double steepest_deg = 1 + std::max(std::abs(seen.altitude - rise),
                                                   std::abs(std::min(upper_deg, seen.altitude + rise)));
          if (!(steepest_deg < 89)) break;
          const double turn =
              m.turn_rate * (std::abs(sphi) + std::abs(cphi) * std::tan(steepest_deg * kDeg));
          const double swing = turn * d;
          double slope;
          if (swing >= 180 || !m.HorizonSlope(seen.azimuth - swing, seen.azimuth + swing, slope)) break;
          const double safe = std::min(d, std::abs(g_previous) / (altitude_rate + slope * turn));
          if (safe <= reach) break;
          reach = safe;
          if (safe < d) break;
        }
        const UtcSeconds t = std::min(b, previous + std::max(kStep, reach));
        const Seen seen_t = see(t);
        const double g_t = seen_t.g;
        const bool now = g_t >= 0;
        if (now != was) {
          // The edge by false position, each guess closed in from the far
          // side by half the precision, so that two steps usually suffice.
          double lo = previous, hi = t, g_lo = g_previous, g_hi = g_t;
          while (hi - lo > kPrecision) {
            double x = lo + g_lo * (hi - lo) / (g_lo - g_hi);
            if (!(x > lo && x < hi)) x = (lo + hi) / 2;
            const double g_x = g(x);
            if ((g_x >= 0) == was) {
              lo = x, g_lo = g_x;
              const double y = std::min(hi, x + kPrecision / 2);
              if (y < hi) {
                const double g_y = g(y);
                ((g_y >= 0) == was ? lo : hi) = y;
                ((g_y >= 0) == was ? g_lo : g_hi) = g_y;
              }
            } else {
              hi = x, g_hi = g_x;
              const double y = std::max(lo, x - kPrecision / 2);
              if (y > lo) {
                const double g_y = g(y);
                ((g_y >= 0) == was ? lo : hi) = y;
                ((g_y >= 0) == was ? g_lo : g_hi) = g_y;
              }
            }
          }
          const UtcSeconds edge = (lo + hi) / 2;
          if (was) up.push_back({from, edge});
          from = edge;
          was = now;
          since_try = 0;
        }
        previous = t;
        g_previous = g_t;
        seen = seen_t;
      }
      if (was && b > from) up.push_back({from, b});
    };
    // The parts of `above` outside `sure`.
    for (const Interval& piece : above) {
      UtcSeconds at = piece.begin;
      for (const Interval& s : sure) {
        if (s.end <= at || s.begin >= piece.end) continue;
        if (s.begin > at) scan(at, s.begin);
        at = std::max(at, s.end);
      }
      if (at < piece.end) scan(at, piece.end);
    }
    std::sort(up.begin(), up.end(), [](const Interval& x, const Interval& y) {
      return x.begin < y.begin;
    });
    // Pieces that touch are one.
    above.clear();
    for (const Interval& i : up) {
      if (!above.empty() && i.begin <= above.back().end) {
        above.back().end = std::max(above.back().end, i.end);
      } else if (i.end > i.begin) {
        above.push_back(i);
      }
    }
  }
  double seconds = 0;
  for (const Interval& i : above) seconds += i.end - i.begin;
  v.hours_above = seconds / 3600;
  UtcSeconds moon_time = middle;
  if (!above.empty()) {
    v.start = above.front().begin;
    v.end = above.back().end;
    // The middle of the time above, counted through any dip below it.
    double left = seconds / 2;
    for (const Interval& i : above) {
      if (i.end - i.begin >= left) {
        moon_time = i.begin + left;
        break;
      }
      left -= i.end - i.begin;
    }
  }

  // Best: the culmination inside darkness nearest its middle, else whichever
  // end of darkness lies nearer the meridian (the larger cos H is higher).
  const double k_mid = std::round((middle - transit) / period);
  UtcSeconds best = transit + k_mid * period;
  if (best < dusk || best > dawn) {
    best = std::cos(m.era_rate * (dusk - transit)) >= std::cos(m.era_rate * (dawn - transit))
               ? dusk
               : dawn;
    v.best_altitude_deg = m.Altitude(ri, di, best, true) / kDeg;
  } else {
    v.best_altitude_deg = (k_mid == 0 ? upper : m.Altitude(ri, di, best, true)) / kDeg;
  }
  v.best = best;

  double object[3], moon[3];
  eraS2c(ri, di, object);
  const auto moon_distance = [&](UtcSeconds t) {
    m.Direction(&Frame::moon, t, moon);
    return eraSepp(object, moon) / kDeg;
  };
  v.moon_distance_deg = moon_distance(moon_time);
  v.moon_closest_deg = v.moon_distance_deg;
  // The closest approach: the Moon's track at its ten-minute steps within
  // the time above, and the time's ends. The distance changes by at most
  // about half a degree an hour, so this finds it to under 0.05 degrees.
  double closest[3] = {moon[0], moon[1], moon[2]}, end_moon[3];
  double closest_dot = object[0] * moon[0] + object[1] * moon[1] + object[2] * moon[2];
  const auto consider = [&](const double* p) {
    const double dot = object[0] * p[0] + object[1] * p[1] + object[2] * p[2];
    if (dot > closest_dot) closest_dot = dot, std::copy(p, p + 3, closest);
  };
  for (size_t i = 0; i < above.size(); ++i) {
    for (const UtcSeconds t : {above[i].begin, above[i].end}) {
      m.Direction(&Frame::moon, t, end_moon);
      consider(end_moon);
    }
    const double from = std::max(0.0, std::ceil((above[i].begin - m.track_begin) / kTrackStep));
    const double to = std::floor((above[i].end - m.track_begin) / kTrackStep);
    for (double k = from; k <= to && k < m.moon_track.size(); ++k)
      consider(m.moon_track[static_cast<size_t>(k)].data());
  }
  v.moon_closest_deg = eraSepp(object, closest) / kDeg;
  return v;
}

bool Night::NeverReachesMinimum(double dec_deg) const {
  const Impl& m = *impl_;
  if (!m.valid || !std::isfinite(dec_deg)) return false;
  // Plan finds no time above when the observed altitude at culmination is
  // under the minimum, that is, the unrefracted one under the threshold.
  // The highest unrefracted altitude is 90 - |latitude - dec| for the dec
  // of the night's apparent place, which precession moves by at most 20"
  // a year from J2000 (0.01 deg a year here); nutation, aberration and
  // light bending add well under a hundredth of a degree (1 deg here).
  // A threshold at the edge of its search means air too dense to trust it.
  if (m.threshold_rad / kDeg < m.floor_deg - 4.9) return false;
  constexpr double kJ2000 = 946728000;  // 2000-01-01 12:00 UTC
  const double years = std::abs(m.facts.span.begin - kJ2000) / (365.25 * kDay);
  const double margin_deg = 1 + 0.01 * years;
  const double highest_deg = 90 - std::abs(m.site.latitude_deg - dec_deg);
  return highest_deg + margin_deg < m.threshold_rad / kDeg;
}

double Night::ObservedAzimuthDeg(const Target& target, UtcSeconds t) const {
  const Impl& m = *impl_;
  if (!m.valid || !std::isfinite(t)) return kNaN;
  eraASTROM astrom = m.Nearest(t).astrom;
  double ri, di;
  eraAtciqz(target.ra_deg * kDeg, target.dec_deg * kDeg, &astrom, &ri, &di);
  eraASTROM a = m.At(t, true);
  double aob, zob, hob, dob, rob;
  eraAtioq(ri, di, &a, &aob, &zob, &hob, &dob, &rob);
  return aob / kDeg;
}

double Night::ObservedAltitudeDeg(const Target& target, UtcSeconds t) const {
  const Impl& m = *impl_;
  if (!m.valid || !std::isfinite(t)) return kNaN;
  eraASTROM astrom = m.Nearest(t).astrom;
  double ri, di;
  eraAtciqz(target.ra_deg * kDeg, target.dec_deg * kDeg, &astrom, &ri, &di);
  return m.Altitude(ri, di, t, true) / kDeg;
}

double Night::SunAltitudeDeg(UtcSeconds t) const {
  if (!impl_->valid || !std::isfinite(t)) return kNaN;
  return impl_->SunAltitude(t) / kDeg;
}

double Night::MoonAltitudeDeg(UtcSeconds t) const {
  if (!impl_->valid || !std::isfinite(t)) return kNaN;
  return impl_->MoonAltitude(t) / kDeg;
}

}  // namespace nocturo::planner
