// Name look-ups in the compiled catalogue, and suggestions for names it
// does not know. Goals: Resolve median under 1 us; suggestions under 5 ms.
#include <benchmark/benchmark.h>

#include "catalog/catalog.h"

namespace {

const char* const kDesignations[] = {"NGC 224",   "IC 434",   "NGC 3690A", "ESO 56-115",
                                     "Mel 22",    "UGC 5470", "ngc7000",   "IC0011"};
const char* const kMessier[] = {"M 1", "M31", "m 042", "Messier 45", "M 51", "M 81", "M 102", "M 110"};
const char* const kCommonNames[] = {"Andromeda Galaxy", "Pleiades",          "Horsehead Nebula",
                                    "Brocchi's Cluster", "Whirlpool Galaxy", "Crab Nebula",
                                    "Orion Nebula",      "Double Cluster"};
const char* const kUnknown[] = {"M 311", "Andromeda Galxy", "Horshead Nebula", "NGC 2244x",
                                "Pleaides", "Sombrero Galxy", "qqqqqqqqqqqq", "Adromeda"};

template <const char* const* kNames>
void BM_Resolve(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nocturo::catalog::Resolve(kNames[i++ & 7]));
}
BENCHMARK_TEMPLATE(BM_Resolve, kDesignations)->Name("Resolve/designation");
BENCHMARK_TEMPLATE(BM_Resolve, kMessier)->Name("Resolve/messier");
BENCHMARK_TEMPLATE(BM_Resolve, kCommonNames)->Name("Resolve/common_name");
BENCHMARK_TEMPLATE(BM_Resolve, kUnknown)->Name("Resolve/unknown_with_suggestions")
    ->Unit(benchmark::kMillisecond);

void BM_LookUpPosition(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nocturo::catalog::LookUpPosition(kMessier[i++ & 7]));
}
BENCHMARK(BM_LookUpPosition);

void BM_Find(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nocturo::catalog::Find("nebula", 20));
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond);

void BM_AllNames(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nocturo::catalog::AllNames());
}
BENCHMARK(BM_AllNames)->Unit(benchmark::kMillisecond);

}  // namespace
