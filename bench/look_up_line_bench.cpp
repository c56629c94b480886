// The line under Look Up's name as a user types: every prefix of a few
// names, each a key press. Goal: each key's line within 5 ms of CPU; the
// slowest prefix is reported beside the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "app/look_up_line.h"

namespace {

// This thread's CPU time: the machine may be shared, and a key's cost is
// what the line itself spends.
double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

const char* const kTyped[] = {"Whirlpool Galaxy", "M 51", "NGC 7000", "Andromeda Galxy",
                              "Eagle Nebula", "IC 1064", "Horsehead Nebula", "ngc 2808"};

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (const char* name : kTyped) {
    const std::string n(name);
    for (size_t k = 1; k <= n.size(); ++k) keys.push_back(n.substr(0, k));
  }
  return keys;
}

void Typing(benchmark::State& state, const std::optional<RememberedSite>& site) {
  const LookUpLine line(site, 1797800000.0);  // a December night
  const std::vector<std::string> keys = Keys();
  double slowest_ms = 0;
  size_t i = 0;
  for (auto _ : state) {
    const double start = CpuMs();
    benchmark::DoNotOptimize(line.Describe(keys[i++ % keys.size()]));
    slowest_ms = std::max(slowest_ms, CpuMs() - start);
  }
  state.counters["slowest_key_cpu_ms"] = slowest_ms;
}

void BM_LineWithoutSite(benchmark::State& state) { Typing(state, std::nullopt); }
BENCHMARK(BM_LineWithoutSite)->Unit(benchmark::kMicrosecond);

void BM_LineWithTonight(benchmark::State& state) {
  RememberedSite greenwich{{51.48, 0.0, 45}, *nocturo::planner::Zone::Load("Europe/London")};
  Typing(state, greenwich);
}
BENCHMARK(BM_LineWithTonight)->Unit(benchmark::kMicrosecond);

// Once per opening of the dialog: tonight prepared for the site.
void BM_PrepareTonight(benchmark::State& state) {
  RememberedSite greenwich{{51.48, 0.0, 45}, *nocturo::planner::Zone::Load("Europe/London")};
  for (auto _ : state) benchmark::DoNotOptimize(LookUpLine(greenwich, 1797800000.0));
}
BENCHMARK(BM_PrepareTonight)->Unit(benchmark::kMillisecond);

}  // namespace
