// Writing a whole catalogue's plan: the table nocturo-url --plan prints
// (piped, and fitted to 80 columns) and the CSV of --plan --csv, for the
// user's plan of bench/plan_start.sh (a frame, a garden's horizon, Moon
// avoidance: 7,208 rows), planned once beforehand. Goal: each writer at most
// a third of its time when every cell went through a string (on one core of
// the development machine: the table 2.35 ms, the CSV 4.66 ms; in
// instructions 44 M and 88 M). The table's rows are made on the plan's
// workers; `taskset -c 0` shows it on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "cli/plan.h"
#include "planner/plan_list.h"
#include "planner/planner.h"
#include "planner/zone.h"

namespace {

using namespace nocturo;

struct Plan {
  planner::Zone zone = planner::Zone::System();
  std::vector<planner::PlannedObject> rows;
};

// Checked and planned as nocturo-url does it.
const Plan& UsersPlan() {
  static const Plan plan = [] {
    cli::PlanArgs args;
    args.plan = true;
    args.values = {{"site", "52.52,13.40,34"},
                   {"tz", "Europe/Berlin"},
                   {"date", "2026-12-15"},
                   {"horizon", NOCTURO_SOURCE_DIR "/examples/garden-horizon.txt"},
                   {"moon-avoid", "15,6"},
                   {"limit", "0"}};
    args.frame = {{"width", "6248"}, {"height", "4176"}, {"scale", "1.21"}};
    const auto checked = cli::CheckPlanArgs(args, {}, 0);
    const cli::PlanChoice& c = std::get<cli::PlanChoice>(checked);
    const planner::Night night(c.site, c.zone.NightSpan(c.date), c.twilight, c.min_altitude_deg,
                               c.horizon);
    Plan p;
    p.zone = c.zone;
    p.rows = planner::PlanCatalogue(night, c.filters, c.sort, c.limit, c.ranking);
    return p;
  }();
  return plan;
}

FILE* Nowhere() {
  static FILE* const null = std::fopen("/dev/null", "w");
  return null;
}

void BM_PlanTable(benchmark::State& state) {
  const Plan& p = UsersPlan();
  for (auto _ : state) cli::WritePlanTable(p.rows, p.zone, static_cast<size_t>(state.range(0)), Nowhere());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.rows.size()));
}
BENCHMARK(BM_PlanTable)->Arg(0)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_PlanCsv(benchmark::State& state) {
  const Plan& p = UsersPlan();
  for (auto _ : state) planner::WritePlanCsv(p.rows, p.zone, Nowhere());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.rows.size()));
}
BENCHMARK(BM_PlanCsv)->Unit(benchmark::kMillisecond);

}  // namespace
