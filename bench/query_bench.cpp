// Conversions against glibc, and one whole survey composition.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "query/query.h"

namespace {

const char* const kTexts[] = {"45.5", "-30", "0.396", "1.5", "359.999", "12.3456e2", "800", ".25"};
// Eight entries, as the `& 7` index needs. 9.99995f is stored slightly above that value, so four
// decimals give 10.0000: the rounding carries through every digit and adds one in front.
const float kValues[] = {187.6896f, -30.5f, 0.3333f, 359.999f, 1.5e7f, 0.03125f, 9.99995f, 42.0f};

void BM_TextToSingle(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nocturo::TextToSingle(kTexts[i++ & 7]));
}
BENCHMARK(BM_TextToSingle);

// The glibc counterpart of BM_TextToSingle, cycling through the same texts in the same order so
// that the two times compare directly.
void BM_strtof(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::strtof(kTexts[i++ & 7], nullptr));
}
BENCHMARK(BM_strtof);

void BM_FixedText(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nocturo::FixedText(kValues[i++ & 7]));
}
BENCHMARK(BM_FixedText);

void BM_snprintf(benchmark::State& state) {
  size_t i = 0;
  char buffer[64];
  for (auto _ : state) {
    // 64 bytes leave ample room: the longest result, from 1.5e7f, is 15000000.0000, 13 characters.
    std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(kValues[i++ & 7]));
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_snprintf);

// Answers from constants, so the composition is timed without any widget behind the fields.
class Fields : public nocturo::QueryFields {
 public:
  std::string FieldText(nocturo::Field f) override {
    switch (f) {
      case nocturo::Field::Hr: return "12";
      case nocturo::Field::RaMin: return "30";
      case nocturo::Field::RaSec: return "45.5";
      case nocturo::Field::Deg: return "-5";
      case nocturo::Field::DecMin: return "30";
      case nocturo::Field::DecSec: return "15.2";
      case nocturo::Field::ImageSize: return "800";
      case nocturo::Field::ImageHeight: return "600";
      case nocturo::Field::ImageScale: return "1.5";
      case nocturo::Field::Rotation: return "0";
      default: return "";
    }
  }
  // Indexes count from 0, so these are the fourth and fifth entries of kFilterCaptions.
  bool FilterChecked(int i) override { return i == 3 || i == 4; }
  std::string FilterCaption(int i) override { return nocturo::kFilterCaptions[i]; }
};


void BM_SurveyComposition(benchmark::State& state) {
  Fields fields;
  for (auto _ : state) {
    // The outcome is built and destroyed inside the loop, so each pass also pays for its storage.
    nocturo::QueryOutcome outcome = nocturo::RunQuery(fields, true);
    benchmark::DoNotOptimize(outcome.text.data());
  }
}
BENCHMARK(BM_SurveyComposition);

}  // namespace
