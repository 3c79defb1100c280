#include "oc/plan_csv.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace kestor
