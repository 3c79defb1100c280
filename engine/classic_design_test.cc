#include "engine/classic_design.h"

#include <gtest/gtest.h>

#include "engine/corrections.h"

namespace kestor {
namespace {

PlanDesign design(int N, int K1, int K2, double accept, double reject) {
  return design_classic_plan(
      classic_parameters(corrected_parameters({N, K1, K2, accept, reject}).params));
}

struct Run {
  int from, to;  // sample sizes
  int acceptance, rejection;
};

/// Checks the plan's numbers against runs of sample sizes that share them.
void expect_runs(const SamplingPlan& plan, std::initializer_list<Run> runs) {
  for (const Run& run : runs) {
    for (int n = run.from; n <= run.to; ++n) {
      SCOPED_TRACE(n);
      ASSERT_LE(n, plan.last_sample_size());
      EXPECT_EQ(plan.row(n).acceptance.value_or(-1), run.acceptance);
      EXPECT_EQ(plan.row(n).rejection.value_or(-1), run.rejection);
    }
  }
}

TEST(ClassicDesignTest, ClosingPlanHasTheNumbersOfThePlanReport) {
  const PlanDesign d = design(100, 2, 10, 0.95, 0.90);
  EXPECT_EQ(d.end, DesignEnd::kComplete);
  EXPECT_EQ(d.exhausted, Exhausted::kNone);
  ASSERT_EQ(d.plan.last_sample_size(), 53);
  EXPECT_TRUE(d.plan.complete());
  expect_runs(d.plan, {{2, 12, -1, 2},
                       {13, 23, -1, 3},
                       {24, 37, 0, 3},
                       {38, 52, 1, 3},
                       {53, 53, 2, 3}});
}

TEST(ClassicDesignTest, ClosingAtTheEdges) {
  const PlanDesign smallest = design(2, 1, 2, 0.95, 0.90);
  EXPECT_EQ(smallest.end, DesignEnd::kComplete);
  ASSERT_EQ(smallest.plan.last_sample_size(), 2);
  expect_runs(smallest.plan, {{2, 2, 1, 2}});

  // Both levels 0.5: every plan closes at once.
  const PlanDesign even = design(60, 3, 20, 0.5, 0.5);
  EXPECT_EQ(even.end, DesignEnd::kComplete);
  EXPECT_EQ(even.plan.last_sample_size(), 2);

  // K2 = K1 + 1 closes only with the whole lot.
  const PlanDesign whole = design(20, 5, 6, 0.95, 0.90);
  EXPECT_EQ(whole.end, DesignEnd::kComplete);
  ASSERT_EQ(whole.plan.last_sample_size(), 20);
  expect_runs(whole.plan, {{20, 20, 5, 6}});

  // alpha 0 still closes, at 26 with numbers 2 and 3.
  const PlanDesign sure = design(50, 2, 10, 1.0, 0.90);
  EXPECT_EQ(sure.end, DesignEnd::kComplete);
  ASSERT_EQ(sure.plan.last_sample_size(), 26);
  expect_runs(sure.plan, {{26, 26, 2, 3}});
}

TEST(ClassicDesignTest, SearchStopsWithTheWholeLot) {
  // A above 9999.999: counts impossible under K1 never reject and the plan
  // never closes; beyond sample size N nothing could be drawn.
  for (const auto& [N, K1, K2] : {std::tuple{10, 1, 2}, {20, 5, 6}, {50, 2, 10}}) {
    SCOPED_TRACE(N);
    const PlanDesign d = design(N, K1, K2, 0.99999, 0.90);
    EXPECT_EQ(d.end, DesignEnd::kLotEnd);
    ASSERT_EQ(d.plan.last_sample_size(), N);
    EXPECT_FALSE(d.plan.complete());
    for (int n = 2; n <= N; ++n) EXPECT_FALSE(d.plan.row(n).rejection) << n;
  }
  const PlanDesign twenty = design(20, 5, 6, 0.99999, 0.90);
  EXPECT_EQ(twenty.plan.row(20).acceptance, 5);
}

TEST(ClassicDesignTest, CapacityAbortKeepsTheFinishedSampleSizes) {
  struct Case {
    int N, K1, K2;
    double accept, reject;
    Exhausted capacity;
    int abort_at;  // the search's sample size
    int last;      // the last sample size whose defect loop finished
  };
  const Case cases[] = {
      // Two factors beyond the table on the denominator before sample size 2.
      {32767, 100, 200, 0.95, 0.90, Exhausted::kFactorSlots, 1, 0},
      {32767, 100, 300, 0.95, 0.90, Exhausted::kFactorSlots, 1, 0},
      // Sample size 2 is finished when 10007 arrives on the way to 3.
      {10011, 2, 10, 0.95, 0.90, Exhausted::kFactorSlots, 2, 2},
      // The second factor 16381 arrives inside the defect loop of 5.
      {32767, 1, 2, 0.95, 0.90, Exhausted::kFactorSlots, 5, 4},
      // The plan report's last row is 263 with numbers 9 and 12.
      {3000, 30, 300, 0.95, 0.90, Exhausted::kDenominatorWords, 263, 263},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.N << " " << c.K1 << " " << c.K2);
    const PlanDesign d = design(c.N, c.K1, c.K2, c.accept, c.reject);
    EXPECT_EQ(d.end, DesignEnd::kExhausted);
    EXPECT_EQ(d.exhausted, c.capacity);
    EXPECT_EQ(d.abort_sample_size, c.abort_at);
    EXPECT_EQ(d.plan.last_sample_size(), c.last);
    EXPECT_FALSE(d.plan.complete());
  }
  expect_runs(design(3000, 30, 300, 0.95, 0.90).plan, {{263, 263, 9, 12}});
  // The word stores in both directions; wherever in the sample size the
  // capacity ran out, the plan holds every sample size before it.
  for (const auto& [N, K1, K2, level, capacity, at] :
       {std::tuple{10000, 100, 1000, 0.95, Exhausted::kNumeratorWords, 212},
        {9000, 100, 3000, 0.99, Exhausted::kDenominatorWords, 271}}) {
    SCOPED_TRACE(N);
    const PlanDesign d = design(N, K1, K2, level, level == 0.95 ? 0.90 : 0.99);
    EXPECT_EQ(d.exhausted, capacity);
    EXPECT_EQ(d.abort_sample_size, at);
    EXPECT_GE(d.plan.last_sample_size(), at - 1);
    EXPECT_LE(d.plan.last_sample_size(), at);
  }
  const PlanDesign slots = design(32767, 1, 2, 0.95, 0.90);
  EXPECT_EQ(slots.nfac, 16381);
  EXPECT_EQ(slots.dfac, 16381);
}

}  // namespace
}  // namespace kestor
