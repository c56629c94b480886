// The night and its objects against the planner's own altitude curves, a
// sweep of sites and dates for sane answers, and the planned list's filters,
// orders and CSV. (PyEphem checks the astronomy: planner_reference_test.py.)
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/caldwell.h"
#include "planner/plan_list.h"
#include "planner/planner.h"
#include "planner/workers.h"
#include "planner/zone.h"

namespace {

using namespace nocturo::planner;
using Darkness = NightFacts::Darkness;
namespace catalog = nocturo::catalog;

UtcSeconds Utc(int year, int month, int day, int hour) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  return static_cast<double>(timegm(&tm));
}

// Berlin, the night of 2026-12-15 (local noon to noon, UTC+1).
const Site kBerlin{52.52, 13.40, 35};
const Span kBerlinDecember{Utc(2026, 12, 15, 11), Utc(2026, 12, 16, 11)};

struct NightCase {
  const char* what;
  Site site;
  Span span;
  Twilight twilight;
  double min_altitude;
};

const NightCase kNights[] = {
    {"Berlin, December", kBerlin, kBerlinDecember, Twilight::kAstronomical, 30},
    {"Paranal, December", {-24.63, -70.40, 2635}, {Utc(2026, 12, 15, 15), Utc(2026, 12, 16, 15)},
     Twilight::kAstronomical, 30},
    {"Tromso, January, low minimum", {69.65, 18.96, 10}, {Utc(2027, 1, 10, 11), Utc(2027, 1, 11, 11)},
     Twilight::kNautical, 5},
    {"Longyearbyen, polar night", {78.22, 15.65, 10}, {Utc(2026, 12, 15, 11), Utc(2026, 12, 16, 11)},
     Twilight::kCivil, 20},
    {"Quito, equator, high minimum", {-0.18, -78.47, 2850},
     {Utc(2026, 9, 1, 17), Utc(2026, 9, 2, 17)}, Twilight::kAstronomical, 70},
};

const Target kTargets[] = {
    {10.6847, 41.2690}, {83.8221, -5.3911},  {202.4696, 47.1952}, {201.6968, -47.4795},
    {270.0, 55.0},      {269.6393, 66.6331}, {37.9546, 89.2641},  {84.6765, -69.1008},
    {0.0, 0.0},         {180.0, -89.9},
};

// Each answer where the planner's own altitude curve says it should be:
// start and end on the minimum (or on darkness's edges), the best no lower
// than anywhere else in darkness, the transit a top of the curve.
TEST(Night, AnswersSitOnTheAltitudeCurve) {
  for (const NightCase& c : kNights) {
    const Night night(c.site, c.span, c.twilight, c.min_altitude);
    const NightFacts& f = night.Facts();
    ASSERT_NE(f.darkness, Darkness::kNone) << c.what;
    for (const Target& t : kTargets) {
      SCOPED_TRACE(std::string(c.what) + ", RA " + std::to_string(t.ra_deg) + " Dec " +
                   std::to_string(t.dec_deg));
      const Visibility v = night.Plan(t);
      const auto alt = [&](UtcSeconds when) { return night.ObservedAltitudeDeg(t, when); };

      double highest = -90;
      UtcSeconds above = 0;
      const double step = 60;
      for (UtcSeconds s = f.dusk; s <= f.dawn; s += step) {
        highest = std::max(highest, alt(s));
        if (alt(s) >= c.min_altitude) above += step;
      }
      EXPECT_GE(v.best_altitude_deg, highest - 1e-3);
      EXPECT_NEAR(v.best_altitude_deg, alt(v.best), 1e-3);
      EXPECT_GE(v.best, f.dusk);
      EXPECT_LE(v.best, f.dawn);
      EXPECT_NEAR(v.hours_above * 3600, above, 4 * step);

      EXPECT_NEAR(v.transit_altitude_deg, alt(v.transit), 1e-3);
      // By the pole the top is flatter than the second of arc by which one
      // frame's place of the object differs from the next's.
      EXPECT_GE(v.transit_altitude_deg, alt(v.transit - 120) - 2e-4);
      EXPECT_GE(v.transit_altitude_deg, alt(v.transit + 120) - 2e-4);
      EXPECT_LE(std::abs(v.transit - f.Middle()), 86164.1 / 2 + 1);

      ASSERT_EQ(v.start.has_value(), v.hours_above > 0);
      ASSERT_EQ(v.end.has_value(), v.hours_above > 0);
      if (!v.start) continue;
      EXPECT_LE(v.hours_above * 3600, *v.end - *v.start + 1e-6);
      if (*v.start > f.dusk) {
        EXPECT_NEAR(alt(*v.start), c.min_altitude, 2e-3);
      }
      if (*v.end < f.dawn) {
        EXPECT_NEAR(alt(*v.end), c.min_altitude, 2e-3);
      }
      EXPECT_GE(alt(*v.start + 60), c.min_altitude);
      EXPECT_GE(alt(*v.end - 60), c.min_altitude);
    }
  }
}

TEST(Night, TwilightAndMoonEventsMeetTheirLevels) {
  for (const NightCase& c : kNights) {
    SCOPED_TRACE(c.what);
    const Night night(c.site, c.span, c.twilight, c.min_altitude);
    const NightFacts& f = night.Facts();
    if (f.darkness == Darkness::kNormal) {
      EXPECT_NEAR(night.SunAltitudeDeg(f.dusk), SunLimitDeg(c.twilight), 1e-4);
      EXPECT_NEAR(night.SunAltitudeDeg(f.dawn), SunLimitDeg(c.twilight), 1e-4);
      EXPECT_LT(night.SunAltitudeDeg(f.Middle()), SunLimitDeg(c.twilight));
    } else {
      EXPECT_EQ(f.dusk, c.span.begin);
      EXPECT_EQ(f.dawn, c.span.end);
    }
    // Centre at -(34' + semidiameter): the semidiameter is 14.7' to 16.8'.
    for (auto event : {f.moon_rise, f.moon_set}) {
      if (!event) continue;
      EXPECT_GT(night.MoonAltitudeDeg(*event), -(34 + 16.8) / 60);
      EXPECT_LT(night.MoonAltitudeDeg(*event), -(34 + 14.7) / 60);
      EXPECT_GE(*event, f.dusk);
      EXPECT_LE(*event, f.dawn);
    }
    for (auto event : {f.sunset, f.sunrise}) {
      if (event) {
        EXPECT_NEAR(night.SunAltitudeDeg(*event), 0, 1e-4);
      }
    }
  }
}

TEST(Night, PolesGiveNoDarknessInSummerAndAllDayInWinter) {
  struct Case {
    double latitude;
    int month;
    Darkness darkness;
  } const cases[] = {
      {90, 6, Darkness::kNone},    {90, 12, Darkness::kAllDay}, {-90, 12, Darkness::kNone},
      {-90, 6, Darkness::kAllDay}, {69.65, 6, Darkness::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.latitude) + " in month " + std::to_string(c.month));
    const Night night({c.latitude, 0, 0}, {Utc(2026, c.month, 20, 12), Utc(2026, c.month, 21, 12)},
                      Twilight::kAstronomical, 30);
    EXPECT_EQ(night.Facts().darkness, c.darkness);
    const Target target{0, c.latitude > 0 ? 60.0 : -60.0};
    const Visibility v = night.Plan(target);
    if (c.darkness == Darkness::kNone) {
      EXPECT_EQ(v.hours_above, 0);
      EXPECT_FALSE(v.start);
    } else {
      // At a pole an object keeps its altitude: all of the night or none.
      EXPECT_NEAR(v.hours_above, 24, 1e-9);
      const NightFacts& f = night.Facts();
      EXPECT_NEAR(v.best_altitude_deg, night.ObservedAltitudeDeg(target, f.dusk), 1e-3);
      EXPECT_NEAR(v.best_altitude_deg, night.ObservedAltitudeDeg(target, f.Middle()), 1e-3);
    }
  }
}

// Every site in range and any date: no NaN, no time outside the span, dusk
// before dawn, hours within darkness.
TEST(Night, SweepOfSitesAndDatesGivesSaneAnswers) {
  const double latitudes[] = {-90, -89.99, -80, -66.5, -45, -20, 0, 20, 45, 66.5, 80, 89.99, 90};
  const Site shapes[] = {{0, -180, -500}, {0, 179.99, 9000}, {0, 7.5, 0}};
  const Twilight twilights[] = {Twilight::kAstronomical, Twilight::kNautical, Twilight::kCivil};
  int k = 0;
  for (double latitude : latitudes) {
    for (int month = 1; month <= 12; ++month, ++k) {
      Site site = shapes[k % 3];
      site.latitude_deg = latitude;
      // Noon to noon in a zone that fits the longitude, sometimes 23 or 25 hours.
      const double offset = std::round(site.longitude_deg / 15) * 3600;
      const double length = 86400 + (k % 5 == 0 ? 3600 : k % 7 == 0 ? -3600 : 0);
      const Span span{Utc(2026, month, 1 + (k * 7) % 28, 12) - offset, 0};
      const Span s{span.begin, span.begin + length};
      const Night night(site, s, twilights[k % 3], 30 + (k % 4) * 15);
      const NightFacts& f = night.Facts();
      SCOPED_TRACE("latitude " + std::to_string(latitude) + " month " + std::to_string(month));
      ASSERT_TRUE(std::isfinite(f.dusk) && std::isfinite(f.dawn));
      EXPECT_GE(f.dusk, s.begin);
      EXPECT_LE(f.dawn, s.end);
      if (f.darkness != Darkness::kNone) {
        EXPECT_LT(f.dusk, f.dawn);
      }
      EXPECT_GE(f.moon_illumination_percent, 0);
      EXPECT_LE(f.moon_illumination_percent, 100);
      for (auto e : {f.sunset, f.sunrise, f.moon_rise, f.moon_set}) {
        if (!e) continue;
        EXPECT_GE(*e, s.begin);
        EXPECT_LE(*e, s.end);
      }
      for (const Target& t : kTargets) {
        const Visibility v = night.Plan(t);
        ASSERT_TRUE(std::isfinite(v.hours_above) && std::isfinite(v.transit) &&
                    std::isfinite(v.transit_altitude_deg) && std::isfinite(v.best) &&
                    std::isfinite(v.best_altitude_deg) && std::isfinite(v.moon_distance_deg));
        EXPECT_LE(v.hours_above * 3600, f.dawn - f.dusk + 1e-6);
        EXPECT_GE(v.moon_distance_deg, 0);
        EXPECT_LE(v.moon_distance_deg, 180);
        EXPECT_LE(std::abs(v.best_altitude_deg), 90);
        if (v.start) {
          EXPECT_GE(*v.start, f.dusk);
          EXPECT_LE(*v.start, *v.end);
          EXPECT_LE(*v.end, f.dawn);
        }
      }
    }
  }
}

// Random sites, spans of any length from nothing to four days, minimum
// altitudes past both ends and targets anywhere: answers stay finite and
// inside darkness, and nothing hangs.
TEST(Night, RandomNightsNeverBreakIt) {
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int n = 0; n < 150; ++n) {
    Site site{unit(random) * 180 - 90, unit(random) * 360 - 180, unit(random) * 9500 - 500};
    if (n % 10 == 0) site.latitude_deg = n % 20 == 0 ? 90 : -90;
    const UtcSeconds begin = Utc(1900, 1, 1, 0) + unit(random) * 300 * 365.25 * 86400;
    const Span span{begin, begin + (unit(random) * 4.2 - 0.2) * 86400};
    const Night night(site, span, Twilight(n % 3), unit(random) * 110 - 10);
    const NightFacts& f = night.Facts();
    SCOPED_TRACE("night " + std::to_string(n));
    if (f.darkness == Darkness::kNone) continue;
    EXPECT_LE(span.end - span.begin, 3 * 86400);
    ASSERT_GE(f.dusk, span.begin);
    ASSERT_LE(f.dawn, span.end);
    for (int k = 0; k < 10; ++k) {
      const Target t{unit(random) * 360, unit(random) * 180 - 90};
      const Visibility v = night.Plan(t);
      ASSERT_TRUE(std::isfinite(v.hours_above + v.transit + v.transit_altitude_deg + v.best +
                                v.best_altitude_deg + v.moon_distance_deg));
      ASSERT_LE(v.hours_above * 3600, f.dawn - f.dusk + 1e-6);
      if (v.start) {
        ASSERT_GE(*v.start, f.dusk);
        ASSERT_LE(*v.end, f.dawn);
      }
    }
  }
}

TEST(Night, SpansItCannotPlanGiveNoDarknessAndNoNumbers) {
  const double nan = std::nan("");
  struct Case {
    const char* what;
    Site site;
    Span span;
  } const cases[] = {
      {"span backwards", kBerlin, {kBerlinDecember.end, kBerlinDecember.begin}},
      {"empty span", kBerlin, {kBerlinDecember.begin, kBerlinDecember.begin}},
      {"ten days", kBerlin, {kBerlinDecember.begin, kBerlinDecember.begin + 10 * 86400}},
      {"span not a number", kBerlin, {nan, kBerlinDecember.end}},
      {"latitude 91", {91, 0, 0}, kBerlinDecember},
      {"latitude not a number", {nan, 0, 0}, kBerlinDecember},
      {"before ERFA's calendar", kBerlin, {-2e12, -2e12 + 86400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Night night(c.site, c.span, Twilight::kAstronomical, 30);
    EXPECT_EQ(night.Facts().darkness, Darkness::kNone);
    EXPECT_EQ(night.Plan({10, 41}).hours_above, 0);
    EXPECT_TRUE(std::isnan(night.SunAltitudeDeg(kBerlinDecember.begin)));
  }
}

TEST(Night, TargetsThatAreNotNumbersGetNoAnswer) {
  const Night night(kBerlin, kBerlinDecember, Twilight::kAstronomical, 30);
  for (const Target t : {Target{std::nan(""), 41}, Target{10, std::nan("")},
                         Target{INFINITY, 41}}) {
    const Visibility v = night.Plan(t);
    EXPECT_EQ(v.hours_above, 0);
    EXPECT_FALSE(v.start);
    EXPECT_EQ(v.transit, 0);
  }
}

TEST(Night, FarYearsAndShortSpansStillPlan) {
  const Span spans[] = {
      {Utc(1900, 1, 1, 11), Utc(1900, 1, 2, 11)},
      {Utc(2199, 12, 15, 11), Utc(2199, 12, 16, 11)},
      {Utc(2026, 12, 15, 22), Utc(2026, 12, 15, 23)},  // an hour of the night
  };
  for (const Span& s : spans) {
    const Night night(kBerlin, s, Twilight::kAstronomical, 30);
    EXPECT_NE(night.Facts().darkness, Darkness::kNone);
    EXPECT_GT(night.Plan({10.68, 41.27}).hours_above, 0);
  }
}

TEST(Night, MovedNightKeepsItsAnswers) {
  Night a(kBerlin, kBerlinDecember, Twilight::kAstronomical, 30);
  const double dusk = a.Facts().dusk;
  const Visibility before = a.Plan({10.68, 41.27});
  Night b = std::move(a);
  EXPECT_EQ(b.Facts().dusk, dusk);
  EXPECT_EQ(b.Plan({10.68, 41.27}).best, before.best);
  Night c(kBerlin, {kBerlinDecember.begin + 86400, kBerlinDecember.end + 86400},
          Twilight::kAstronomical, 30);
  c = std::move(b);
  EXPECT_EQ(c.Facts().dusk, dusk);
}

// A night is prepared partly on the plan's workers; each block writes its
// own slots, so the night is the same, to the last bit, as one prepared on
// one thread (a call from within a block works alone). With and without a
// horizon above the minimum, which adds the refraction table.
TEST(Night, PreparedOnTheWorkersAsOnOneThread) {
  StartWorkers();
  const Horizon garden({{0, 12}, {60, 15}, {80, 38}, {120, 36}, {150, 22}, {200, 44},
                        {230, 48}, {260, 25}, {300, 18}, {359, 12}});
  for (const NightCase& c : kNights) {
    for (const bool with_horizon : {false, true}) {
      const Horizon horizon = with_horizon ? garden : Horizon();
      const Night shared(c.site, c.span, c.twilight, c.min_altitude, horizon);
      std::optional<Night> alone;
      ForEachBlock(1, [&](size_t) {
        alone.emplace(c.site, c.span, c.twilight, c.min_altitude, horizon);
      });
      const std::string what = std::string(c.what) + (with_horizon ? ", garden" : "");
      const NightFacts &a = shared.Facts(), &b = alone->Facts();
      EXPECT_EQ(a.darkness, b.darkness) << what;
      EXPECT_EQ(a.dusk, b.dusk) << what;
      EXPECT_EQ(a.dawn, b.dawn) << what;
      EXPECT_EQ(a.sunset, b.sunset) << what;
      EXPECT_EQ(a.sunrise, b.sunrise) << what;
      EXPECT_EQ(a.moon_rise, b.moon_rise) << what;
      EXPECT_EQ(a.moon_set, b.moon_set) << what;
      EXPECT_EQ(a.moon_illumination_percent, b.moon_illumination_percent) << what;
      EXPECT_EQ(a.moon_age_days, b.moon_age_days) << what;
      for (const Target& t : kTargets) {
        const Visibility x = shared.Plan(t), y = alone->Plan(t);
        EXPECT_EQ(x.hours_above, y.hours_above) << what << ", " << t.ra_deg;
        EXPECT_EQ(x.start, y.start) << what << ", " << t.ra_deg;
        EXPECT_EQ(x.end, y.end) << what << ", " << t.ra_deg;
        EXPECT_EQ(x.transit_altitude_deg, y.transit_altitude_deg) << what << ", " << t.ra_deg;
        EXPECT_EQ(x.moon_closest_deg, y.moon_closest_deg) << what << ", " << t.ra_deg;
        EXPECT_EQ(shared.NeverReachesMinimum(t.dec_deg), alone->NeverReachesMinimum(t.dec_deg))
            << what << ", " << t.dec_deg;
      }
      for (double t = c.span.begin; t <= c.span.end; t += 3 * 3600 + 17) {
        EXPECT_EQ(shared.SunAltitudeDeg(t), alone->SunAltitudeDeg(t)) << what << ", " << t;
        EXPECT_EQ(shared.MoonAltitudeDeg(t), alone->MoonAltitudeDeg(t)) << what << ", " << t;
        EXPECT_EQ(shared.ObservedAltitudeDeg(kTargets[2], t),
                  alone->ObservedAltitudeDeg(kTargets[2], t))
            << what << ", " << t;
      }
    }
  }
}

// The planned list: Berlin's December night from the real catalogue.
class PlanList : public ::testing::Test {
 protected:
  Night night_{kBerlin, kBerlinDecember, Twilight::kAstronomical, 30};

  static catalog::Object Named(const char* name) {
    const auto r = catalog::Resolve(name);
    EXPECT_EQ(r.outcome, catalog::Resolution::Outcome::Found) << name;
    return r.objects.front();
  }
  static double Magnitude(const catalog::Object& o) {
    const std::string text(o.VMagnitude().empty() ? o.BMagnitude() : o.VMagnitude());
    return text.empty() ? NAN : std::stod(text);
  }
  static bool Contains(const std::vector<PlannedObject>& list, const catalog::Object& o) {
    return std::any_of(list.begin(), list.end(), [&](auto& p) { return p.object == o; });
  }
};

// What the list holds without --type, what --type=** and --showpieces
// keep, and Moon avoidance by phase on a full-Moon night.
TEST_F(PlanList, DefaultKindsShowpiecesAndTheMoonByPhase) {
  const auto type_of = [](const PlannedObject& p) { return std::string(p.object.Type()); };
  const auto everyday = PlanCatalogue(night_, {}, SortBy::kBest, 0);
  ASSERT_GT(everyday.size(), 1000u);
  for (const PlannedObject& p : everyday) {
    const std::string t = type_of(p);
    ASSERT_TRUE(t != "*" && t != "**" && t != "Other" && t != "Dup" && t != "Nova")
        << p.object.Name() << " " << t;
  }
  Filters doubles;
  doubles.types = {"**"};
  const auto pairs = PlanCatalogue(night_, doubles, SortBy::kBest, 0);
  ASSERT_FALSE(pairs.empty());
  for (const PlannedObject& p : pairs) EXPECT_EQ(type_of(p), "**");

  Filters showpieces;
  showpieces.showpieces = true;
  const auto famous = PlanCatalogue(night_, showpieces, SortBy::kBest, 0);
  ASSERT_GT(famous.size(), 50u);
  EXPECT_LT(famous.size(), everyday.size() / 10);
  for (const PlannedObject& p : famous) {
    const auto names = p.object.Names();
    const bool named = std::any_of(names.begin(), names.end(), [](const auto& n) {
      return n.kind == catalog::Object::NameKind::Messier ||
             n.kind == catalog::Object::NameKind::Common;
    });
    EXPECT_TRUE(named || catalog::CaldwellNumber(p.object) != 0) << p.object.Name();
  }
  EXPECT_TRUE(Contains(famous, Named("C 14")));
  EXPECT_TRUE(Contains(famous, Named("NGC 663")));  // Caldwell 10, no other name

  // Full Moon on 24 December 2026: at 60 degrees with a width of 6 days the
  // rule keeps only objects 58 or more degrees from the Moon all the time
  // they are up.
  const Night full(kBerlin, {Utc(2026, 12, 24, 11), Utc(2026, 12, 25, 11)}, Twilight::kAstronomical,
                   30);
  const double age = full.Facts().moon_age_days;
  ASSERT_LT(age, 1);
  Filters avoid;
  avoid.moon_avoid = MoonAvoidance{60, 6};
  const double limit = 60 / (1 + (age / 6) * (age / 6));
  const auto all = PlanCatalogue(full, {}, SortBy::kBest, 0);
  const auto kept = PlanCatalogue(full, avoid, SortBy::kBest, 0);
  ASSERT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), all.size());
  for (const PlannedObject& p : kept) ASSERT_GE(p.visibility.moon_closest_deg, limit);
  size_t near = 0;
  for (const PlannedObject& p : all) near += p.visibility.moon_closest_deg < limit;
  EXPECT_EQ(kept.size() + near, all.size());
  // The closest approach is never farther than the middle's distance.
  for (const PlannedObject& p : all)
    ASSERT_LE(p.visibility.moon_closest_deg, p.visibility.moon_distance_deg + 1e-9);
}

// The fit term: against the typical field without a frame, middling with a
// frame and no size.
TEST_F(PlanList, TheFitTermFollowsTheFrame) {
  const catalog::Object coalsack = Named("C 99");  // no size in the catalogue
  const catalog::Object m31 = Named("M 31");
  ASSERT_TRUE(coalsack.MajorAxis().empty());
  Ranking framed;
  framed.frame = {60, 40};
  const Visibility v = PlanObject(night_, m31).visibility;
  EXPECT_EQ(TermsOf(night_, coalsack, v, {}).fit, 0.5);
  EXPECT_EQ(TermsOf(night_, coalsack, v, framed).fit, 0.5);
  // Larger than the typical field, but no frame says it needs a mosaic;
  // the Fit column stays empty.
  EXPECT_EQ(TermsOf(night_, m31, v, {}).fit, 1);
  EXPECT_EQ(FitText(PlanObject(night_, m31).fit), "");
  // 178' x 70' in 60' x 40' with 20 % overlap: 4 x 2 along the width, or
  // 2 x 6 along the height.
  const PlannedObject framed_m31 = PlanObject(night_, m31, framed);
  EXPECT_EQ(FitText(framed_m31.fit), "mosaic 4x2");
  EXPECT_EQ(TermsOf(night_, m31, v, framed).fit, FitTerm(framed_m31.fit));
}

TEST_F(PlanList, FiltersKeepOnlyWhatTheyName) {
  Filters f;
  f.types = {"G"};
  f.constellations = {"aND"};
  f.brighter_than = 10;
  const auto list = PlanCatalogue(night_, f, SortBy::kHours, 0);
  ASSERT_FALSE(list.empty());
  EXPECT_TRUE(Contains(list, Named("M 31")));
  EXPECT_TRUE(Contains(list, Named("M 110")));
  for (const PlannedObject& p : list) {
    EXPECT_EQ(p.object.Type(), "G");
    EXPECT_EQ(p.object.Constellation(), "And");
    EXPECT_LE(Magnitude(p.object), 10);
    EXPECT_GT(p.visibility.hours_above, 0);
  }

  Filters large;
  large.larger_than_arcmin = 60;
  for (const PlannedObject& p : PlanCatalogue(night_, large, SortBy::kSize, 0))
    EXPECT_GE(std::stod(std::string(p.object.MajorAxis())), 60);

  Filters hours;
  hours.min_hours = 10;
  hours.min_moon_distance_deg = 90;
  const auto long_ones = PlanCatalogue(night_, hours, SortBy::kHours, 0);
  ASSERT_FALSE(long_ones.empty());
  for (const PlannedObject& p : long_ones) {
    EXPECT_GE(p.visibility.hours_above, 10);
    EXPECT_GE(p.visibility.moon_distance_deg, 90);
  }
}

TEST_F(PlanList, ObjectsWithoutMagnitudeGoOnlyWithoutTheBrightnessFilter) {
  Filters all;
  all.types = {"**"};  // double stars: the catalogue gives most no magnitude
  const auto list = PlanCatalogue(night_, all, SortBy::kHours, 0);
  const auto none = std::find_if(list.begin(), list.end(),
                                 [](auto& p) { return std::isnan(Magnitude(p.object)); });
  ASSERT_NE(none, list.end());
  all.brighter_than = 99;
  EXPECT_FALSE(Contains(PlanCatalogue(night_, all, SortBy::kHours, 0), none->object));
}

TEST_F(PlanList, NeverPlansRowsThatAreNotRealOrHaveNoPosition) {
  Filters any;
  any.min_hours = 0;  // every object, risen or not
  any.types = *TypeCodes("all");
  const auto list = PlanCatalogue(night_, any, SortBy::kName, 0);
  EXPECT_GT(list.size(), 13000u);
  for (const PlannedObject& p : list) {
    ASSERT_TRUE(p.object.IsReal());
    ASSERT_TRUE(p.object.HasPosition());
  }
  const catalog::Object ic67 = catalog::Resolve("IC 67").objects.front();
  EXPECT_FALSE(Contains(list, ic67));
  // Asked for by its code, a row the catalogue marks as nonexistent is
  // planned where it gives a position.
  Filters not_real = any;
  not_real.types = {"NonEx"};
  const auto rows = PlanCatalogue(night_, not_real, SortBy::kName, 0);
  EXPECT_TRUE(Contains(rows, ic67));
  for (const PlannedObject& p : rows) EXPECT_FALSE(p.object.IsReal());
}

TEST_F(PlanList, EachOrderHoldsAndTheLimitTakesItsHead) {
  const auto mag = [](const PlannedObject& p) {
    const double m = Magnitude(p.object);
    return std::isnan(m) ? 1e9 : m;
  };
  const auto size = [](const PlannedObject& p) {
    return p.object.MajorAxis().empty() ? -1 : std::stod(std::string(p.object.MajorAxis()));
  };
  struct Order {
    SortBy sort;
    bool (*in_order)(const PlannedObject&, const PlannedObject&);
  };
  Filters f;
  f.constellations = {"And", "Cas", "Per"};
  const Order orders[] = {
      {SortBy::kHours, [](auto& a, auto& b) {
         return a.visibility.hours_above > b.visibility.hours_above ||
                (a.visibility.hours_above == b.visibility.hours_above &&
                 (std::isnan(Magnitude(b.object)) ||
                  Magnitude(a.object) <= Magnitude(b.object)));
       }},
      {SortBy::kStart, [](auto& a, auto& b) { return *a.visibility.start <= *b.visibility.start; }},
      {SortBy::kTransit, [](auto& a, auto& b) { return a.visibility.transit <= b.visibility.transit; }},
      {SortBy::kName, [](auto& a, auto& b) { return a.object.Name() <= b.object.Name(); }},
  };
  for (const Order& o : orders) {
    const auto list = PlanCatalogue(night_, f, o.sort, 0);
    ASSERT_GT(list.size(), 100u);
    for (size_t i = 1; i < list.size(); ++i)
      ASSERT_TRUE(o.in_order(list[i - 1], list[i])) << "order " << int(o.sort) << " at " << i;
    const auto head = PlanCatalogue(night_, f, o.sort, 7);
    ASSERT_EQ(head.size(), 7u);
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(head[i].object, list[i].object);
  }
  const auto by_mag = PlanCatalogue(night_, f, SortBy::kMagnitude, 0);
  for (size_t i = 1; i < by_mag.size(); ++i) ASSERT_LE(mag(by_mag[i - 1]), mag(by_mag[i]));
  const auto by_size = PlanCatalogue(night_, f, SortBy::kSize, 0);
  for (size_t i = 1; i < by_size.size(); ++i) ASSERT_GE(size(by_size[i - 1]), size(by_size[i]));
}

// The catalogue's sexagesimal texts read as the degrees they stand for,
// including a declination of minus zero degrees.
TEST_F(PlanList, PositionsReadFromTheCatalogueTexts) {
  struct Case {
    const char* name;
    Target degrees;
  } const cases[] = {
      {"NGC 224", {(44.35 / 3600 + 42.0 / 60) * 15, 41 + 16.0 / 60 + 8.6 / 3600}},
      {"NGC 1068", {(2 + 42.0 / 60 + 40.71 / 3600) * 15, -(47.8 / 3600)}},
      {"IC 3", {(12.0 / 60 + 6.09 / 3600) * 15, -(24.0 / 60 + 54.8 / 3600)}},
      {"NGC 2070", {(5 + 38.0 / 60 + 42.36 / 3600) * 15, -(69 + 6.0 / 60 + 3.2 / 3600)}},
  };
  for (const Case& c : cases) {
    const catalog::Object o = Named(c.name);
    SCOPED_TRACE(std::string(c.name) + " " + std::string(o.Ra()) + " " + std::string(o.Dec()));
    const Visibility got = PlanObject(night_, o).visibility;
    const Visibility want = night_.Plan(c.degrees);
    EXPECT_NEAR(got.transit, want.transit, 0.01);
    EXPECT_NEAR(got.transit_altitude_deg, want.transit_altitude_deg, 1e-6);
  }
}

// A declination said never to reach the minimum never does, for any right
// ascension, right up to the edge of the shortcut; and the shortcut is not
// so timid that it never applies.
TEST(Night, DeclinationsSaidNeverToReachTheMinimumNeverDo) {
  for (const NightCase& c : kNights) {
    SCOPED_TRACE(c.what);
    const Night night(c.site, c.span, c.twilight, c.min_altitude);
    size_t never = 0;
    for (double dec = -90; dec <= 90; dec += 0.05) {
      if (!night.NeverReachesMinimum(dec)) continue;
      ++never;
      for (double ra = 0; ra < 360; ra += 7.5) {
        const Visibility v = night.Plan({ra, dec});
        ASSERT_EQ(v.hours_above, 0) << ra << " " << dec;
        ASSERT_LT(v.transit_altitude_deg, c.min_altitude) << ra << " " << dec;
      }
    }
    // Only a site at the equator with a low minimum sees every declination.
    if (c.min_altitude >= 20) {
      EXPECT_GT(never, 100u);
    }
  }
  const Night berlin(kBerlin, kBerlinDecember, Twilight::kAstronomical, 30);
  EXPECT_TRUE(berlin.NeverReachesMinimum(-20));
  EXPECT_FALSE(berlin.NeverReachesMinimum(-5));  // culminates at 32.5 deg
  EXPECT_FALSE(berlin.NeverReachesMinimum(NAN));
}

// The catalogue pass keeps exactly the objects, with exactly the answers,
// that planning each real, placed object alone from its texts and applying
// the filters by hand gives, over nights and minimum altitudes where few and
// where most objects rise.
TEST(PlanCatalogue, KeepsWhatPlanningEachObjectAloneKeeps) {
  struct Case {
    const char* what;
    Site site;
    Span span;
    Twilight twilight;
    double min_altitude;
    Filters filters;
  };
  Filters min_hours_zero, long_and_bright, galaxies_far_from_moon, large;
  min_hours_zero.min_hours = 0;
  long_and_bright.min_hours = 3;
  long_and_bright.brighter_than = 11;
  galaxies_far_from_moon.types = {"G", "GPair"};
  galaxies_far_from_moon.min_moon_distance_deg = 60;
  large.larger_than_arcmin = 5;
  const Case cases[] = {
      {"Berlin, December", kBerlin, kBerlinDecember, Twilight::kAstronomical, 30, {}},
      {"Berlin, every object", kBerlin, kBerlinDecember, Twilight::kAstronomical, 30,
       min_hours_zero},
      {"Berlin, at the horizon", kBerlin, kBerlinDecember, Twilight::kAstronomical, 0, {}},
      {"Paranal, long and bright", {-24.63, -70.40, 2635},
       {Utc(2026, 12, 15, 15), Utc(2026, 12, 16, 15)}, Twilight::kAstronomical, 30,
       long_and_bright},
      {"Tromso, January, low", {69.65, 18.96, 10}, {Utc(2027, 1, 10, 11), Utc(2027, 1, 11, 11)},
       Twilight::kNautical, 5, {}},
      {"Longyearbyen, polar night", {78.22, 15.65, 10},
       {Utc(2026, 12, 15, 11), Utc(2026, 12, 16, 11)}, Twilight::kCivil, 20, large},
      {"South pole, midwinter", {-90, 0, 2835}, {Utc(2026, 6, 21, 0), Utc(2026, 6, 22, 0)},
       Twilight::kAstronomical, 10, {}},
      {"Quito, near the zenith", {-0.18, -78.47, 2850}, {Utc(2026, 9, 1, 17), Utc(2026, 9, 2, 17)},
       Twilight::kAstronomical, 89.9, {}},
      {"Quito, 1900, galaxies", {-0.18, -78.47, 2850}, {Utc(1900, 3, 1, 17), Utc(1900, 3, 2, 17)},
       Twilight::kAstronomical, 45, galaxies_far_from_moon},
      {"Mauna Kea, 2100, below sea level air", {19.82, -155.47, -500},
       {Utc(2100, 9, 1, 22), Utc(2100, 9, 2, 22)}, Twilight::kAstronomical, 60, {}},
  };
  const auto same = [](const Visibility& a, const Visibility& b) {
    return a.hours_above == b.hours_above && a.start == b.start && a.end == b.end &&
           a.transit == b.transit && a.transit_altitude_deg == b.transit_altitude_deg &&
           a.best == b.best && a.best_altitude_deg == b.best_altitude_deg &&
           a.moon_distance_deg == b.moon_distance_deg;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Night night(c.site, c.span, c.twilight, c.min_altitude);
    ASSERT_NE(night.Facts().darkness, Darkness::kNone);
    const Filters& f = c.filters;
    std::vector<PlannedObject> want;
    for (uint32_t i = 0; i < catalog::ObjectCount(); ++i) {
      const catalog::Object o(i);
      if (!o.IsReal() || !o.HasPosition()) continue;
      const auto& types = f.types.empty() ? DefaultTypeCodes() : f.types;
      if (std::find(types.begin(), types.end(), o.Type()) == types.end()) continue;
      const std::string magnitude(o.VMagnitude().empty() ? o.BMagnitude() : o.VMagnitude());
      if (f.brighter_than && (magnitude.empty() || std::stod(magnitude) > *f.brighter_than))
        continue;
      if (f.larger_than_arcmin && (o.MajorAxis().empty() ||
                                   std::stod(std::string(o.MajorAxis())) < *f.larger_than_arcmin))
        continue;
      const PlannedObject p = PlanObject(night, o);
      const double hours = p.visibility.hours_above;
      if (f.min_hours ? hours < *f.min_hours : hours <= 0) continue;
      if (f.min_moon_distance_deg && p.visibility.moon_closest_deg < *f.min_moon_distance_deg)
        continue;
      want.push_back(p);
    }
    std::vector<PlannedObject> got = PlanCatalogue(night, f, SortBy::kHours, 0);
    std::sort(got.begin(), got.end(),
              [](auto& a, auto& b) { return a.object.Index() < b.object.Index(); });
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].object, want[i].object) << want[i].object.Name();
      ASSERT_TRUE(same(got[i].visibility, want[i].visibility)) << want[i].object.Name();
    }
  }
}

// The plan's numbers written without the general formatter: the same text
// as printf and std::to_chars, a minus sign only where a digit is not zero,
// and no answer where a tie is too near to call.
TEST(QuickFixed, WritesWhatTheGeneralFormattersWrite) {
  const auto general = [](double v, int decimals) {
    char a[64], b[64];
    std::snprintf(a, sizeof a, "%.*f", decimals, v);
    const auto end = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
    EXPECT_EQ(std::string(a), std::string(b, end.ptr)) << v;
    std::string s = a;
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
  };
  std::vector<double> values = {0,      -0.0,   0.004,   -0.004, -0.005, 0.005,   0.015,
                                0.125,  0.375,  2.5,     3.5,    -2.5,   0.05,    0.95,
                                9.995,  99.995, 12.07,   89.9,   -89.99, 179.99,  1e-300,
                                1e9,    2.2e9,  -1e12,   123456.789,     0.0449999999,
                                NAN,    INFINITY, -INFINITY};
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> wide(-200, 200), hours(0, 24);
  for (int i = 0; i < 200000; ++i) values.push_back(i % 2 ? wide(random) : hours(random));
  // Values a hair either side of ties at every number of places.
  for (int k = -2000; k <= 2000; ++k) {
    for (double half : {0.5, 0.05, 0.005, 0.0005}) {
      const double tie = k * half * 2 + half;
      values.insert(values.end(), {tie, std::nextafter(tie, 1e9), std::nextafter(tie, -1e9)});
    }
  }
  size_t quick = 0;
  for (double v : values) {
    for (int decimals = 0; decimals <= 3; ++decimals) {
      char out[32];
      const size_t n = QuickFixed(v, decimals, out);
      if (n == 0) continue;
      ++quick;
      ASSERT_EQ(std::string(out, n), general(v, decimals)) << v << " to " << decimals;
    }
  }
  EXPECT_GT(quick, values.size() * 3);
  char out[32];
  EXPECT_EQ(QuickFixed(0.125, 2, out), 0u);  // an exact tie: left to the general way
  EXPECT_EQ(QuickFixed(NAN, 1, out), 0u);
  EXPECT_EQ(QuickFixed(3e9, 1, out), 0u);
}

TEST(TypeCodes, WordsCodesAndGroups) {
  struct Case {
    const char* text;
    std::vector<std::string> codes;  // empty: refused
  } const cases[] = {
      {"galaxy", {"G"}},
      {"Open Cluster", {"OCl"}},
      {"gcl", {"GCl"}},
      {"PN", {"PN"}},
      {"star cluster and nebula", {"Cl+N"}},
      {"galaxies", {"G", "GPair", "GTrpl", "GGroup"}},
      {"galaxie", {}},
      {"", {}},
      {"cluster", {}},
  };
  for (const Case& c : cases) {
    const auto codes = TypeCodes(c.text);
    if (c.codes.empty()) {
      EXPECT_FALSE(codes) << c.text;
    } else {
      ASSERT_TRUE(codes) << c.text;
      EXPECT_EQ(*codes, c.codes) << c.text;
    }
  }
}

std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char ch = line[i];
    if (quoted && ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (ch == '"') {
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += ch;
    }
  }
  return cells;
}

TEST_F(PlanList, CsvRowsNameTheObjectAndGiveLocalTimes) {
  const auto zone = Zone::Load("Europe/Berlin");
  ASSERT_TRUE(zone);
  const PlannedObject m31 = PlanObject(night_, Named("M 31"));
  const auto cells = CsvCells(PlanCsvRow(m31, *zone));
  ASSERT_EQ(cells.size(), 18u);
  EXPECT_EQ(cells[0], "NGC 224");
  EXPECT_EQ(cells[1], "M 31");
  EXPECT_EQ(cells[2], "galaxy");
  EXPECT_EQ(cells[3], "And");
  EXPECT_EQ(cells[4], "3.44");
  EXPECT_EQ(cells[5], "177.83x69.66");
  EXPECT_EQ(cells[6], zone->Iso(*m31.visibility.start));
  EXPECT_EQ(cells[6].substr(0, 11), "2026-12-15T");
  EXPECT_EQ(cells[6].substr(19), "+01:00");
  char hours[16];
  std::snprintf(hours, sizeof hours, "%.2f", m31.visibility.hours_above);
  EXPECT_EQ(cells[8], hours);
  // J2000 from the catalogue's 00:42:44.35 +41:16:08.6, then the score and
  // (no frame) no fit.
  EXPECT_EQ(cells[14], "00:42:44.4");
  EXPECT_EQ(cells[15], "+41:16:09");
  EXPECT_EQ(cells[16], std::to_string(m31.score));
  EXPECT_EQ(cells[17], "");

  // Never above 30 degrees in Berlin: a row still, its start and end empty.
  const auto never = CsvCells(PlanCsvRow(PlanObject(night_, Named("NGC 253")), *zone));
  ASSERT_EQ(never.size(), 18u);
  EXPECT_EQ(never[6], "");
  EXPECT_EQ(never[7], "");
  EXPECT_EQ(never[8], "0.00");
  EXPECT_FALSE(never[9].empty());

  // The Messier number before a common name; a common name where there is none.
  EXPECT_EQ(CsvCells(PlanCsvRow(PlanObject(night_, Named("NGC 2070")), *zone))[1],
            "30 Dor Cluster");
}

TEST_F(PlanList, CsvOfTheWholeNightReadsBackObjectByObject) {
  const auto zone = Zone::Load("UTC");
  ASSERT_TRUE(zone);
  const auto list = PlanCatalogue(night_, {}, SortBy::kHours, 0);
  // Written a block at a time, the same text as made whole.
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  WritePlanCsv(list, *zone, file);
  std::string written(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  ASSERT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
  std::fclose(file);
  EXPECT_GT(written.size(), size_t{4} << 16);
  EXPECT_EQ(written, PlanCsv(list, *zone));
  std::istringstream csv(PlanCsv(list, *zone));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, kPlanCsvHeader);
  EXPECT_EQ(CsvCells(line).size(), 18u);
  for (const PlannedObject& p : list) {
    ASSERT_TRUE(std::getline(csv, line));
    const auto cells = CsvCells(line);
    ASSERT_EQ(cells.size(), 18u) << line;
    // The object cell is a name that gives the object back.
    const auto r = catalog::Resolve(cells[0]);
    ASSERT_EQ(r.outcome, catalog::Resolution::Outcome::Found) << cells[0];
    ASSERT_EQ(r.objects.front(), p.object) << cells[0];
  }
  EXPECT_FALSE(std::getline(csv, line));
}

// The CSV's times, written from texts kept by the minute, read as Zone::Iso
// reads each one: across a switch of the clocks, second by second; at
// halves of a second; for minutes that share a place in what is kept
// (2048 apart); with offsets of half and three quarters of an hour, the
// local mean time of old dates, and years Iso has no text for.
TEST_F(PlanList, CsvTimesAreTheZonesTextsWhateverTheMinute) {
  const PlannedObject m31 = PlanObject(night_, Named("M 31"));
  struct Case {
    const char* zone;
    double around;  // UTC seconds
  } const cases[] = {
      {"Europe/Berlin", 1774746000},   // 2026-03-29 01:00 UTC, clocks forward
      {"Europe/Berlin", 1792890000},   // 2026-10-25 01:00 UTC, clocks back
      {"Europe/Berlin", -2422054408},  // 1893-04-01, from local mean time +00:53:28
      {"Asia/Kolkata", 1797000000},
      {"Asia/Kathmandu", 1797000030},
      {"America/St_Johns", 1772947800},  // 2026-03-08, -03:30 to -02:30
      {"UTC", -1e12},                    // no year 0 to 9999: empty
  };
  for (const Case& c : cases) {
    const auto zone = Zone::Load(c.zone);
    ASSERT_TRUE(zone) << c.zone;
    std::vector<double> times;
    for (int s = -70; s <= 70; ++s) times.push_back(c.around + s);
    for (double half : {0.5, 0.49999, 0.50001, -0.5})
      for (int s = -3; s <= 3; ++s) times.push_back(c.around + 60 * s + half);
    for (int k = 0; k < 6; ++k) times.push_back(c.around + (k % 2) * 2048 * 60 + k);
    std::vector<PlannedObject> rows;
    for (size_t i = 0; i < times.size(); ++i) {
      PlannedObject p = m31;
      p.visibility.start = times[i];
      p.visibility.end = times[(i + 1) % times.size()];
      p.visibility.transit = times[(i + 7) % times.size()];
      p.visibility.best = times[(i + 3) % times.size()];
      rows.push_back(p);
    }
    std::istringstream csv(PlanCsv(rows, *zone));
    std::string line;
    std::getline(csv, line);
    for (const PlannedObject& p : rows) {
      ASSERT_TRUE(std::getline(csv, line));
      const auto cells = CsvCells(line);
      ASSERT_EQ(cells.size(), 18u) << line;
      const Visibility& v = p.visibility;
      ASSERT_EQ(cells[6], zone->Iso(*v.start)) << c.zone << " " << std::fixed << *v.start;
      ASSERT_EQ(cells[7], zone->Iso(*v.end)) << c.zone << " " << std::fixed << *v.end;
      ASSERT_EQ(cells[9], zone->Iso(v.transit)) << c.zone << " " << std::fixed << v.transit;
      ASSERT_EQ(cells[11], zone->Iso(v.best)) << c.zone << " " << std::fixed << v.best;
    }
  }
  // The cases hold what they are meant to: a switch, an old offset in seconds.
  const auto berlin = Zone::Load("Europe/Berlin");
  EXPECT_NE(berlin->OffsetSeconds(1774746000 - 1), berlin->OffsetSeconds(1774746000 + 1));
  EXPECT_NE(berlin->OffsetSeconds(-2422054408 - 60) % 60, 0);
  EXPECT_EQ(Zone::Load("UTC")->Iso(-1e12), "");
}

}  // namespace
