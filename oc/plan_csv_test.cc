#include "oc/plan_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestor {
namespace {

TEST(PlanCsvTest, RowPerSampleSizeWithEmptyFields) {
  SamplingPlan plan(50);
  plan.append({0, std::nullopt, std::nullopt});
  plan.append({0, std::nullopt, 3});
  plan.append({0, std::nullopt, 3});
  plan.append({0, 0, std::nullopt});
  plan.append({0, 0, 1});
  std::string text;
  EXPECT_TRUE(write_plan_csv(plan, [&](std::string_view piece) {
    text += piece;
    return true;
  }));
  EXPECT_EQ(text, "n,acceptance,rejection\n2,,\n3,,3\n4,,3\n5,0,\n6,0,1\n");

  std::string empty;
  write_plan_csv(SamplingPlan(7), [&](std::string_view piece) {
    empty += piece;
    return true;
  });
  EXPECT_EQ(empty, "n,acceptance,rejection\n");
}

TEST(PlanCsvTest, LongPlansGoOutInPiecesAndStopAtAFailure) {
  // 400 000 sample sizes from few steps: the rows are expanded, not the
  // steps, and the sample sizes' digits carry from 9 to 10, 99 to 100 and on.
  SamplingPlan plan(2000000);
  std::string want = "n,acceptance,rejection\n";
  for (int32_t n = 2; n <= 400001; ++n) {
    const int32_t a = n / 1000;
    plan.append({0, a, a + 5});
    want += std::to_string(n) + "," + std::to_string(a) + "," + std::to_string(a + 5) + "\n";
  }
  std::string got;
  int pieces = 0;
  EXPECT_TRUE(write_plan_csv(plan, [&](std::string_view piece) {
    EXPECT_LE(piece.size(), (1u << 20) + 40);
    got += piece;
    ++pieces;
    return true;
  }));
  EXPECT_EQ(got, want);
  EXPECT_GT(pieces, 3);

  int calls = 0;
  EXPECT_FALSE(write_plan_csv(plan, [&](std::string_view) { return ++calls < 3; }));
  EXPECT_EQ(calls, 3);
}

/// A step of a plan as a test gives it: from sample size n on, these numbers.
struct Step {
  int64_t n;
  std::optional<int32_t> acceptance, rejection;
};

/// The plan of `steps` (the first at 2) judged through `last`.
SamplingPlan plan_of(const std::vector<Step>& steps, int32_t last) {
  SamplingPlan plan(std::numeric_limits<int32_t>::max());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const int64_t through = i + 1 < steps.size() ? steps[i + 1].n - 1 : last;
    plan.append_through(static_cast<int32_t>(through),
                        {0, steps[i].acceptance, steps[i].rejection});
  }
  return plan;
}

/// The rows from `first` through `last`, each printed on its own by
/// snprintf from the step in effect.
std::string printed_rows(const std::vector<Step>& steps, int64_t first, int64_t last) {
  std::string text;
  std::size_t i = 0;
  for (int64_t n = first; n <= last; ++n) {
    while (i + 1 < steps.size() && steps[i + 1].n <= n) ++i;
    char number[2][16] = {};
    if (steps[i].acceptance) std::snprintf(number[0], sizeof number[0], "%d", *steps[i].acceptance);
    if (steps[i].rejection) std::snprintf(number[1], sizeof number[1], "%d", *steps[i].rejection);
    char row[64];
    const int length = std::snprintf(row, sizeof row, "%lld,%s,%s\n", static_cast<long long>(n),
                                     number[0], number[1]);
    text.append(row, static_cast<std::size_t>(length));
  }
  return text;
}

// Against rows printed one by one: sample sizes that gain a digit (9 to 10
// on to 999999 to 1000000, 999999999 to 1000000000), numbers that rise by
// one with and without a carry, gain a digit, jump, fall, come and go, rows
// longer than 32 bytes (10-digit sample sizes beside 10-digit numbers) and
// back, and a plan that ends at 2^31 - 1 with a step of its own there.
TEST(PlanCsvTest, RowsAsPrintedOneByOne) {
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* label;
    std::vector<Step> steps;
    int32_t first;  ///< 2: the whole file; else the rows from here on.
    int32_t last;
  };
  const std::optional<int32_t> none;
  const std::vector<Case> cases = {
      {"every length of sample size to 7 digits",
       {{2, none, none},
        {5, none, 2},
        {9, 0, 2},
        {11, 0, 3},
        {12, 1, 3},
        {99, 1, 4},
        {100, 2, 5},
        {101, 9, 19},
        {150, 10, 19},
        {151, 10, 20},
        {998, 99, 99},
        {999, 100, 100},
        {1001, 129, 1299},
        {1002, 129, 1300},
        {9999, 130, 1300},
        {10001, 7, none},
        {10002, none, 8},
        {99990, 8, 9},
        {100010, 999, 99999},
        {100011, 1000, 100000},
        {999995, 1000, 100001},
        {1000000, 1001, 100001},
        {1000003, 5, 6}},
       2,
       1000100},
      {"10-digit sample sizes and numbers",
       {{2, 0, 1000},
        {999999000, 99999998, 999999998},
        {999999500, 99999999, 999999999},
        {1000000300, 999999999, 1000000000},
        {1000000301, 999999999, 1000000001},
        {1000000600, 1000000000, 1000000001},
        {1000000601, 1000000000, 1000000002},
        {1000000800, none, 5}},
       999998990,
       1000001000},
      {"the end at 2^31 - 1",
       {{2, 0, 3},
        {kMost - 3000, 20930693, 20930699},
        {kMost - 2000, 20930693, 20930700},
        {kMost - 1003, 2147483639, 2147483643},
        {kMost - 1002, 2147483640, 2147483643},
        {kMost - 7, 2147483640, 2147483644},
        {kMost, 2147483646, kMost}},
       kMost - 3500,
       kMost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SamplingPlan plan = plan_of(c.steps, c.last);
    ASSERT_EQ(plan.last_sample_size(), c.last);
    std::string got;
    auto sink = [&](std::string_view piece) {
      EXPECT_LE(piece.size(), 1u << 20);
      got += piece;
      return true;
    };
    std::string want;
    if (c.first == 2) {
      EXPECT_TRUE(write_plan_csv(plan, sink));
      want = std::string(kPlanCsvHeader) + "\n";
    } else {
      EXPECT_TRUE(write_plan_csv_rows(plan, c.first, sink));
    }
    want += printed_rows(c.steps, c.first, c.last);
    ASSERT_EQ(got.size(), want.size());
    // The first row that differs, rather than megabytes of text.
    const auto [at, unused] = std::mismatch(want.begin(), want.end(), got.begin());
    if (at != want.end()) {
      const std::size_t row = want.rfind('\n', static_cast<std::size_t>(at - want.begin())) + 1;
      ADD_FAILURE() << "want " << want.substr(row, 80) << "got " << got.substr(row, 80);
    }
  }
}

}  // namespace
}  // namespace kestor
