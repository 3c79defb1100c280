#include "engine/plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace kestor {
namespace {

// The decision of one sample size for every count around its numbers: the
// rule the evaluation, the chart's zones and the page's simulation all share.
TEST(PlanRowTest, DecisionOfEachCount) {
  constexpr auto A = Decision::kAccept;
  constexpr auto R = Decision::kReject;
  constexpr auto C = Decision::kContinue;
  struct Case {
    std::optional<int32_t> acceptance, rejection;
    Decision at[5];  // d = 0..4
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {C, C, C, C, C}},
      {std::nullopt, 2, {C, C, R, R, R}},
      {1, std::nullopt, {A, A, C, C, C}},
      {0, 3, {A, C, C, R, R}},
      {1, 2, {A, A, R, R, R}},
      // Numbers that overlap: a count both reach accepts.
      {2, 1, {A, A, A, R, R}},
  };
  for (const Case& c : cases) {
    const PlanRow row{5, c.acceptance, c.rejection};
    for (int d = 0; d < 5; ++d) {
      EXPECT_EQ(row.decision(d), c.at[d])
          << "acceptance " << c.acceptance.value_or(-1) << ", rejection "
          << c.rejection.value_or(-1) << ", d = " << d;
    }
  }
}

/// A plan's rows held plainly, one per sample size, from n = 2.
struct PlainPlan {
  SamplingPlan plan;
  std::vector<PlanRow> rows;
};

/// A plan of `sizes` sample sizes whose numbers move as `move` says at each
/// one: mostly by one up, now and then by jumps, falls, long runs and
/// numbers that appear or vanish, as the exact search's and the other
/// designs' plans do.
PlainPlan random_plan(int sizes, uint32_t seed) {
  std::mt19937 random(seed);
  PlainPlan out{SamplingPlan(1 << 30), {}};
  PlanRow row;
  row.rejection = 2;
  for (int n = 2; n < sizes + 2; ++n) {
    const int roll = static_cast<int>(random() % 100);
    if (roll < 8) {
      row.acceptance = row.acceptance.value_or(-1) + 1;
    } else if (roll < 16) {
      row.rejection = row.rejection.value_or(0) + 1;
    } else if (roll < 19) {
      row.acceptance = row.acceptance.value_or(0) + 1;
      row.rejection = row.rejection.value_or(0) + 1;
    } else if (roll == 19) {
      row.acceptance.reset();
    } else if (roll == 20) {
      row.rejection = row.rejection.value_or(0) + 5;
    } else if (roll == 21 && row.acceptance > 0) {
      row.acceptance = *row.acceptance - 1;
    } else if (roll == 22) {
      // A long run of unchanged numbers.
      for (int i = 0; i < 100 && n < sizes + 1; ++i, ++n) {
        out.plan.append(row);
        row.n = n;
        out.rows.push_back(row);
      }
    }
    out.plan.append(row);
    row.n = n;
    out.rows.push_back(row);
  }
  return out;
}

TEST(SamplingPlanTest, StepsRowsAndCursorsAgreeWithThePlainRows) {
  for (const auto& [sizes, seed] : {std::pair{1, 1u}, {130, 2u}, {20000, 3u}, {70000, 4u}}) {
    SCOPED_TRACE(sizes);
    const PlainPlan p = random_plan(sizes, seed);
    ASSERT_EQ(p.plan.last_sample_size(), sizes + 1);
    // The steps are the rows whose numbers differ from the row before.
    std::vector<PlanRow> want;
    for (const PlanRow& row : p.rows) {
      if (want.empty() || !want.back().same_numbers(row)) want.push_back(row);
    }
    EXPECT_TRUE(p.plan.steps() == want);
    ASSERT_EQ(p.plan.steps().size(), want.size());
    EXPECT_EQ(p.plan.steps().back(), want.back());
    std::size_t i = 0;
    for (const PlanRow& step : p.plan.steps()) EXPECT_EQ(step, want[i++]);
    for (std::size_t j = 0; j < want.size(); j += 1 + want.size() / 300) {
      EXPECT_EQ(p.plan.steps()[j], want[j]);
    }
    // Every row, by row() and by a cursor walking forward, then by a cursor
    // sent back and forth.
    PlanCursor cursor(p.plan);
    for (const PlanRow& row : p.rows) {
      EXPECT_EQ(p.plan.row(row.n), row);
      EXPECT_TRUE(cursor.at(row.n).same_numbers(row));
    }
    EXPECT_EQ(p.plan.last_row(), p.rows.back());
    std::mt19937 random(seed);
    PlanCursor jumping(p.plan);
    for (int t = 0; t < 2000; ++t) {
      const PlanRow& row = p.rows[random() % p.rows.size()];
      EXPECT_TRUE(jumping.at(row.n).same_numbers(row));
    }
  }
}

TEST(SamplingPlanTest, EqualIffTheSameRows) {
  const PlainPlan a = random_plan(5000, 7);
  PlainPlan b = random_plan(5000, 7);
  EXPECT_TRUE(a.plan == b.plan);
  SamplingPlan copy = a.plan;
  EXPECT_TRUE(copy == a.plan);
  // One more sample size with the same numbers, then with others.
  b.plan.append(b.rows.back());
  EXPECT_FALSE(a.plan == b.plan);
  copy.append(PlanRow{.n = 0, .acceptance = 1, .rejection = 2});
  EXPECT_FALSE(copy == a.plan);
}

}  // namespace
}  // namespace kestor
