// Planning one night: the night itself (Sun, Moon and frames on ERFA), then
// every real, positioned object of the catalogue. Goal: both together in at
// most 20 ms on one core.
#include <benchmark/benchmark.h>

#include "planner/plan_list.h"
#include "planner/planner.h"
#include "planner/season.h"
#include "planner/workers.h"
#include "planner/zone.h"

namespace {

using namespace nocturo::planner;

// Berlin, the night of 2026-12-15: local noon to noon (UTC+1).
const Site kSite{52.52, 13.40, 35};
const Span kSpan{1797332400, 1797418800};

// With the workers started, as nocturo-url --plan starts them before the
// night for a plan of the catalogue.
void BM_Night(benchmark::State& state) {
  StartWorkers();
  for (auto _ : state) {
    Night night(kSite, kSpan, Twilight::kAstronomical, 30);
    benchmark::DoNotOptimize(night.Facts().dusk);
  }
}
BENCHMARK(BM_Night)->Unit(benchmark::kMillisecond);

// The same night with examples/garden-horizon.txt, which stands above the
// minimum in places: the refraction table for the horizon scan comes on top.
void BM_NightWithGardenHorizon(benchmark::State& state) {
  const Horizon garden({{0, 12}, {60, 15}, {80, 38}, {120, 36}, {150, 22}, {200, 44},
                        {230, 48}, {260, 25}, {300, 18}, {359, 12}});
  StartWorkers();
  for (auto _ : state) {
    Night night(kSite, kSpan, Twilight::kAstronomical, 30, garden);
    benchmark::DoNotOptimize(night.Facts().dusk);
  }
}
BENCHMARK(BM_NightWithGardenHorizon)->Unit(benchmark::kMillisecond);

void BM_PlanCatalogueOnly(benchmark::State& state) {
  const Night night(kSite, kSpan, Twilight::kAstronomical, 30);
  Filters any;
  any.min_hours = 0;  // every object, risen or not
  for (auto _ : state) benchmark::DoNotOptimize(PlanCatalogue(night, any, SortBy::kHours, 0));
}
BENCHMARK(BM_PlanCatalogueOnly)->Unit(benchmark::kMillisecond);

// What `nocturo-url --plan --limit=0` computes: the night, then the list.
void BM_NightAndWholeCatalogue(benchmark::State& state) {
  for (auto _ : state) {
    const Night night(kSite, kSpan, Twilight::kAstronomical, 30);
    benchmark::DoNotOptimize(PlanCatalogue(night, {}, SortBy::kHours, 0));
  }
}
BENCHMARK(BM_NightAndWholeCatalogue)->Unit(benchmark::kMillisecond);

// A year of nights for one target (the season's core): goal 100 ms start
// to exit for `nocturo-url --season`, of which this is the bulk.
void BM_SeasonYear(benchmark::State& state) {
  const auto zone = Zone::Load("Europe/Berlin");
  const SeasonSite where{kSite, Twilight::kAstronomical, 30, {}, {}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlanSeason({202.4696, 47.1952}, where, *zone, {2027, 1, 1}, 365));
  }
}
BENCHMARK(BM_SeasonYear)->Unit(benchmark::kMillisecond);

// The target's part alone, over a sky prepared once: what each further
// target of a list, or each object picked in Plan Night's Year page, costs.
void BM_SeasonYearOverPreparedSky(benchmark::State& state) {
  const auto zone = Zone::Load("Europe/Berlin");
  const SeasonSky sky({kSite, Twilight::kAstronomical, 30, {}, {}}, *zone, {2027, 1, 1}, 365);
  for (auto _ : state) benchmark::DoNotOptimize(PlanSeason(sky, {202.4696, 47.1952}));
}
BENCHMARK(BM_SeasonYearOverPreparedSky)->Unit(benchmark::kMillisecond);

}  // namespace
