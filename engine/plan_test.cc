#include "engine/plan.h"

#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
}  // namespace kestor
