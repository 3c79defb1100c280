#include "oc/sample_number_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/corrections.h"

namespace kestor {
namespace {

TEST(SampleNumberTextTest, SaysWhereLotsAreDecidedAndWhatCountsAtTheEnd) {
  // A plan that runs to sample size 40 without closing: a level that lots
  // left open reach at 40 is said to count them there; a level no n reaches
  // is said to be beyond the plan; the largest are over the k evaluated.
  LotRun lot;
  lot.corrected = corrected_parameters({30000, 300, 1500, 0.95, 0.90});
  lot.design.end = DesignEnd::kLotEnd;
  lot.design.plan = SamplingPlan(30000);
  lot.design.plan.append_through(40, {0, std::nullopt, 3});
  lot.single = {132, 2};
  OcSummary& s = lot.evaluation.summary;
  s.within_k1 = {12, 30, 40, 40};
  s.within_k2 = {3, 9, 27, kNotReached};
  s.beyond_k1 = 0.25;
  s.beyond_k2 = 1.5e-7;
  s.max_within_99 = 40;
  s.max_within_99_k = 310;
  s.max_within_999 = 40;
  s.max_within_999_k = 305;
  s.lots = 1001;
  EXPECT_EQ(
      sample_number_text(lot),
      "At k = K1 = 300, 50 % of lots are decided within 12 items, 90 % within 30, 99 % "
      "within 40, 99.9 % within 40; P(more than the single sampling plan's 132 items) = 0.25\n"
      "At k = K2 = 1500, 50 % of lots are decided within 3 items, 90 % within 9, 99 % within "
      "27, 99.9 % not within the plan; P(more than the single sampling plan's 132 items) = "
      "1.5e-07\n"
      "99 % of lots are decided within 40 items at each of the 1001 values of k evaluated, at "
      "worst at k = 310; 99.9 % within 40, at worst at k = 305.\n"
      "Lots still open at sample size 40 count as ending there, with 40 items inspected.\n");
  // Every k evaluated, and a plan that closes: nothing said of either.
  s.every_k = true;
  lot.design.end = DesignEnd::kComplete;
  const std::string every = sample_number_text(lot);
  EXPECT_NE(every.find("within 40 items whatever k, at worst at k = 310;"), std::string::npos);
  EXPECT_EQ(every.find("values of k"), std::string::npos);
  EXPECT_EQ(every.find("still open"), std::string::npos);
  // A plan that judges nothing has nothing to say.
  lot.design.plan = SamplingPlan(30000);
  EXPECT_EQ(sample_number_text(lot), "");
}

}  // namespace
}  // namespace kestor
