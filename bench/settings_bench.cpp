// One whole save of the settings file: seventeen writes in the order the
// window makes them, on the disk the build folder lives on.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "settings/ini_file.h"

namespace {

// Times a settings save from three starting states: no file, a file whose width and top values
// differ, and one already holding the same values. Save opens the file anew on each call and
// writes the keys in array order. The benchmarks share one path, so each removes the file when it
// ends.
const char* const kKeys[] = {"imageWidth", "imageHeight", "imageScale", "rotation", "top", "left",
                             "filter_1",   "filter_2",    "filter_3",   "filter_4", "filter_5",
                             "filter_6",   "filter_7",    "filter_8",   "filter_9", "filter_10",
                             "filter_11"};

std::string BenchPath() {
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/orvane-bench.ini";
}

void Save(const std::string& path, int round, bool change_all) {
  nocturo::TIniFile ini(path);
  // The bound is the length of kKeys and index 4 is "top", so these numbers must change with the
  // array.
  for (int i = 0; i < 17; ++i) {
    const bool changes = change_all || i == 0 || i == 4;  // width and top move
    ini.WriteString("orvane", kKeys[i], changes ? std::to_string(round + i) : "false");
  }
}

void BM_SaveFromScratch(benchmark::State& state) {
  const std::string path = BenchPath();
  int round = 0;
  for (auto _ : state) {
    // Removal sits inside the timed loop, so its cost is counted too.
    std::remove(path.c_str());
    Save(path, ++round, true);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveFromScratch)->Unit(benchmark::kMillisecond);

void BM_SaveTwoChanged(benchmark::State& state) {
  const std::string path = BenchPath();
  Save(path, 0, true);
  int round = 0;
  // The seed used round 0, so the first timed pass already writes new values: 1 for width, 5 for
  // top.
  for (auto _ : state) Save(path, ++round, false);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveTwoChanged)->Unit(benchmark::kMillisecond);

void BM_SaveUnchanged(benchmark::State& state) {
  const std::string path = BenchPath();
  Save(path, 7, false);
  for (auto _ : state) Save(path, 7, false);
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
