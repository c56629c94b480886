// The plan's worker threads: every block once, errors back to the caller,
// and lists that do not depend on how the blocks were shared out.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "planner/plan_list.h"
#include "planner/workers.h"

namespace {

using namespace nocturo::planner;

TEST(ForEachBlock, RunsEveryBlockOnceAndHandsBackAnError) {
  for (const size_t blocks : {0, 1, 2, 7, 8, 100, 1000}) {
    std::vector<std::atomic<int>> runs(blocks);
    ForEachBlock(blocks, [&](size_t b) { runs[b]++; });
    for (size_t b = 0; b < blocks; ++b) ASSERT_EQ(runs[b], 1) << blocks << " blocks, block " << b;
  }
  EXPECT_THROW(ForEachBlock(50, [](size_t b) {
                 if (b == 17) throw std::runtime_error("block 17");
               }),
               std::runtime_error);
  // The workers are still there after it, and a call from within a block
  // runs its own blocks alone.
  std::atomic<int> inner{0};
  ForEachBlock(10, [&](size_t) { ForEachBlock(3, [&](size_t) { inner++; }); });
  EXPECT_EQ(inner, 30);
}

// The same list, row for row, whether the catalogue was planned on the
// workers or on one thread (a call from within a block works alone): for
// each order, with a limit, and for the orders that read names and sizes
// gathered block by block.
TEST(ForEachBlock, PlansTheSameListAsOneThread) {
  const Site site{-33.92, 18.42, 10};
  const Span span{1797249600, 1797249600 + 86400};  // from 2026-12-14 12:00 UTC
  const Night night(site, span, Twilight::kAstronomical, 20,
                    Horizon({{0, 10}, {90, 40}, {200, 25}, {300, 5}}));
  ASSERT_NE(night.Facts().darkness, NightFacts::Darkness::kNone);
  const Filters none;
  Filters all;
  all.types = *TypeCodes("all");
  Ranking framed;
  framed.frame = {120, 80};
  const struct {
    SortBy sort;
    size_t limit;
    const Filters& filters;
  } cases[] = {
      {SortBy::kBest, 0, none},     {SortBy::kBest, 25, all},     {SortBy::kHours, 0, none},
      {SortBy::kStart, 0, all},     {SortBy::kTransit, 40, none}, {SortBy::kMagnitude, 0, none},
      {SortBy::kSize, 0, all},      {SortBy::kName, 0, all},      {SortBy::kName, 30, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << int(c.sort) << ", limit " << c.limit);
    const std::vector<PlannedObject> shared = PlanCatalogue(night, c.filters, c.sort, c.limit, framed);
    std::vector<PlannedObject> alone;
    ForEachBlock(1, [&](size_t) { alone = PlanCatalogue(night, c.filters, c.sort, c.limit, framed); });
    ASSERT_GT(shared.size(), 20u);
    ASSERT_EQ(shared.size(), alone.size());
    for (size_t i = 0; i < shared.size(); ++i) {
      ASSERT_EQ(shared[i].object, alone[i].object) << "row " << i;
      ASSERT_EQ(shared[i].score, alone[i].score) << "row " << i;
      ASSERT_EQ(shared[i].visibility.hours_above, alone[i].visibility.hours_above) << "row " << i;
      ASSERT_EQ(shared[i].visibility.start, alone[i].visibility.start) << "row " << i;
      ASSERT_EQ(shared[i].visibility.moon_closest_deg, alone[i].visibility.moon_closest_deg);
    }
  }
}

}  // namespace
