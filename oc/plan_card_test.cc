#include "oc/plan_card.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace kestor {
namespace {

/// A lot whose plan has steps at n = 2, 10, 30, 60 and closes at n = 80,
/// and whose evaluation says 99.9 % of lots are decided within `within`.
LotRun lot_deciding_within(int32_t within) {
  LotRun lot;
  lot.corrected.params.N = 1000;
  lot.corrected.params.K1 = 10;
  lot.corrected.params.K2 = 60;
  SamplingPlan& plan = lot.design.plan;
  plan = SamplingPlan(1000);
  plan.append_through(9, {0, std::nullopt, 2});
  plan.append_through(29, {0, 0, 3});
  plan.append_through(59, {0, 1, 4});
  plan.append_through(79, {0, 2, 4});
  plan.append({0, 3, 4});
  lot.evaluation.summary.max_within_999 = within;
  lot.evaluation.summary.max_within_999_k = 25;
  return lot;
}

TEST(PlanCardTest, ListsTheStepsToThePercentileThenTheClosingRow) {
  const struct {
    int32_t within;
    std::vector<int32_t> listed;  ///< The listed steps' first n.
    int32_t closing;              ///< 0: none, every step listed.
    int32_t listed_to;
    int32_t grid;
  } cases[] = {
      // The step that starts at the percentile is listed, to its end.
      {30, {2, 10, 30}, 80, 30, 40},
      {29, {2, 10}, 80, 29, 40},
      {5, {2}, 80, 5, 20},
      {80, {2, 10, 30, 60, 80}, 0, 80, 80},
      // No percentile past the plan's end; a level never reached lists all.
      {500, {2, 10, 30, 60, 80}, 0, 80, 80},
      {kNotReached, {2, 10, 30, 60, 80}, 0, 80, 80},
  };
  for (const auto& c : cases) {
    const PlanCard card = plan_card(lot_deciding_within(c.within), MaxN::Kind::kDefault);
    std::vector<int32_t> listed;
    for (const CardStep& step : card.steps) listed.push_back(step.row.n);
    EXPECT_EQ(listed, c.listed) << c.within;
    EXPECT_EQ(card.closing ? card.closing->row.n : 0, c.closing) << c.within;
    EXPECT_EQ(card.listed_to, c.listed_to) << c.within;
    EXPECT_EQ(card.grid_items, c.grid) << c.within;
    // Each step runs to the one after it; the last to the plan's end.
    ASSERT_FALSE(card.steps.empty());
    EXPECT_EQ(card.steps.front().to, 9);
    if (card.closing) {
      EXPECT_EQ(card.closing->to, 80);
      EXPECT_EQ(*card.closing->row.acceptance, 3);
    } else {
      EXPECT_EQ(card.steps.back().to, 80);
    }
  }
}

TEST(PlanCardTest, TheGridStopsAtItsLastPageAndSaysHowToGoOn) {
  LotRun lot;
  lot.corrected.params = {};
  lot.corrected.params.N = 100000;
  lot.design.plan = SamplingPlan(100000);
  lot.design.plan.append_through(5000, {0, std::nullopt, 3});
  lot.design.plan.append({0, 4, 5});
  lot.evaluation.summary.max_within_999 = 4321;
  const PlanCard card = plan_card(lot, MaxN::Kind::kDefault);
  EXPECT_EQ(card.grid_items, kGridPerPage * kGridPages);
  const std::string html = plan_card_body(card);
  EXPECT_NE(html.find("Past item 2000: go on with a copy of this page, its numbers raised by 500."),
            std::string::npos);
  EXPECT_NE(html.find("items 1501 to 2000</h2>"), std::string::npos);
  EXPECT_EQ(html.find("items 2001"), std::string::npos);
  EXPECT_NE(plan_card_text(card).find("Past item 2000"), std::string::npos);
}

}  // namespace
}  // namespace kestor
