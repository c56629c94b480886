// The horizon profile between its points: across 360/0, with one point or
// none, and with points that repeat an azimuth or are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "planner/horizon.h"

namespace {

using nocturo::planner::Horizon;
using nocturo::planner::HorizonPoint;

TEST(Horizon, InterpolatesAcrossNorth) {
  const Horizon h({{270, 0}, {0, 10}, {90, 20}});  // out of order on purpose
  struct Case {
    double azimuth, altitude;
  } cases[] = {
      {0, 10},     {45, 15},  {90, 20},  {180, 10},  {270, 0},
      {315, 5},    {359, 10 - 10.0 / 90}, {360, 10}, {-45, 5}, {720 + 45, 15},
  };
  for (const auto& c : cases) EXPECT_NEAR(h.AltitudeDeg(c.azimuth), c.altitude, 1e-12) << c.azimuth;
}

TEST(Horizon, FewPointsAndBadPoints) {
  EXPECT_TRUE(Horizon().Flat());
  EXPECT_EQ(Horizon().AltitudeDeg(123), 0);
  EXPECT_EQ(Horizon({{40, 7}}).AltitudeDeg(250), 7);
  // The later of two points at one azimuth stands; non-numbers are dropped.
  const Horizon h({{0, 5}, {360, 9}, {NAN, 50}, {180, INFINITY}, {180, 1}});
  ASSERT_EQ(h.Points().size(), 2u);
  EXPECT_EQ(h.AltitudeDeg(0), 9);
  EXPECT_EQ(h.AltitudeDeg(180), 1);
  EXPECT_NEAR(h.AltitudeDeg(270), 5, 1e-12);
  EXPECT_TRUE(std::isnan(h.AltitudeDeg(NAN)));
}

}  // namespace

// The horizon in the planner: a flat one is a minimum altitude, one wholly
// under the minimum changes nothing, and one that rises only in the south
// shortens southern objects' time and leaves northern ones be.
#include "planner/planner.h"

namespace {

using nocturo::planner::Night;
using nocturo::planner::Site;
using nocturo::planner::Span;
using nocturo::planner::Target;
using nocturo::planner::Twilight;
using nocturo::planner::Visibility;

constexpr Site kBerlin{52.52, 13.40, 35};
constexpr Span kDecember{1797332400, 1797418800};  // 2026-12-15/16, 11:00 UTC

void ExpectSame(const Visibility& a, const Visibility& b, const char* what) {
  EXPECT_EQ(a.hours_above, b.hours_above) << what;
  EXPECT_EQ(a.start, b.start) << what;
  EXPECT_EQ(a.end, b.end) << what;
  EXPECT_EQ(a.moon_distance_deg, b.moon_distance_deg) << what;
}

TEST(HorizonPlan, FlatOrLowHorizonsAreMinimumAltitudes) {
  const Night bare(kBerlin, kDecember, Twilight::kAstronomical, 20);
  const Night at35(kBerlin, kDecember, Twilight::kAstronomical, 35);
  const Night flat(kBerlin, kDecember, Twilight::kAstronomical, 20, Horizon({{0, 35}, {200, 35}}));
  const Night low(kBerlin, kDecember, Twilight::kAstronomical, 20,
                  Horizon({{0, 5}, {90, 19}, {180, 12}, {270, 20}}));
  for (const Target t : {Target{10.68, 41.27}, Target{83.82, -5.39}, Target{202.47, 47.20},
                         Target{148.89, 69.07}, Target{270.90, -24.39}}) {
    ExpectSame(flat.Plan(t), at35.Plan(t), "flat at 35");
    ExpectSame(low.Plan(t), bare.Plan(t), "under the minimum");
  }
}

TEST(HorizonPlan, ASouthernWallHidesOnlyWhatPassesBehindIt) {
  const Night bare(kBerlin, kDecember, Twilight::kAstronomical, 10);
  const Night wall(kBerlin, kDecember, Twilight::kAstronomical, 10,
                   Horizon({{0, 0}, {134, 0}, {135, 40}, {225, 40}, {226, 0}}));
  const Target orion_nebula{83.82, -5.39};  // culminates in the south at 32 deg
  const Target m81{148.89, 69.07};          // circumpolar, high in the north
  EXPECT_LT(wall.Plan(orion_nebula).hours_above, bare.Plan(orion_nebula).hours_above - 1);
  EXPECT_GT(wall.Plan(orion_nebula).hours_above, 0);  // seen either side of the wall
  ExpectSame(wall.Plan(m81), bare.Plan(m81), "north of the wall");
  EXPECT_NEAR(wall.ObservedAzimuthDeg(orion_nebula, bare.Plan(orion_nebula).transit), 180, 0.5);
}


// Where the planner leaves out stretches of a path as clear of the horizon
// or behind it, what it finds is what looking every 20 seconds finds: a
// narrow spike, a gap across north, a steep wall, for objects rising and
// setting, culminating under the horizon's top and circling the pole.
TEST(HorizonPlan, TheTimeAboveIsWhatSamplingThePathFinds) {
  const struct {
    const char* name;
    std::vector<HorizonPoint> points;
  } horizons[] = {
      {"spike", {{0, 12}, {95, 12}, {98, 60}, {101, 12}, {250, 25}}},
      {"gap over north", {{350, 45}, {355, 5}, {5, 5}, {10, 45}, {180, 30}}},
      {"wall", {{0, 3}, {170, 3}, {171, 50}, {200, 50}, {201, 3}, {300, 28}}},
  };
  const Target targets[] = {{10.68, 41.27}, {83.82, -5.39}, {202.47, 47.20}, {148.89, 69.07},
                            {37.95, 89.26}, {56.75, 24.12},  {270.90, -24.39}, {300.0, 60.0},
                            {120.0, 20.0},  {5.0, 5.0}};
  // The scan's bounds on how fast a path moves depend on the latitude.
  const struct {
    const char* name;
    Site site;
  } sites[] = {{"Berlin", kBerlin},
               {"Quito", {-0.22, -78.51, 2850}},
               {"Cape Town", {-33.92, 18.42, 10}},
               {"Tromso", {69.65, 18.96, 5}}};
  constexpr double kMin = 10, kEvery = 20;
  for (const auto& where : sites) {
    for (const auto& h : horizons) {
      const Night night(where.site, kDecember, Twilight::kAstronomical, kMin,
                        Horizon(h.points));
      const double dusk = night.Facts().dusk, dawn = night.Facts().dawn;
      for (const Target& t : targets) {
        double seconds = 0;
        std::optional<double> first, last;
        for (double s = dusk; s <= dawn; s += kEvery) {
          const double altitude = night.ObservedAltitudeDeg(t, s);
          const double azimuth = night.ObservedAzimuthDeg(t, s);
          if (altitude >= kMin && altitude >= night.GetHorizon().AltitudeDeg(azimuth)) {
            seconds += kEvery;
            if (!first) first = s;
            last = s;
          }
        }
        const Visibility v = night.Plan(t);
        const std::string what = std::string(where.name) + ", " + h.name + " at dec " +
                                 std::to_string(t.dec_deg);
        EXPECT_NEAR(v.hours_above, seconds / 3600, 3 * kEvery / 3600) << what;
        ASSERT_EQ(v.start.has_value(), first.has_value()) << what;
        if (first) {
          EXPECT_NEAR(*v.start, *first, 2 * kEvery) << what;
          EXPECT_NEAR(*v.end, *last, 2 * kEvery) << what;
        }
      }
    }
  }
}

}  // namespace
