#include "engine/evaluation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/oc_curve.h"

namespace kestor {
namespace {

TEST(EvaluationTest, LargestValuesAreReportedWhereTheyAreFirstReached) {
  // 20 items, accept with no nonconforming item among the first 2, else
  // reject: every lot is judged at n = 2, so the ASN is 2 for every k and the
  // largest ASN is reached at k = 0, whatever the rounding of each k's sum.
  const LotParameters p = corrected_parameters({20, 1, 2, 0.5, 0.5}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  ASSERT_EQ(design.plan.last_sample_size(), 2);
  const OcSummary s = summarize_oc(p, evaluate_oc(design.plan));
  EXPECT_NEAR(s.max_asn, 2.0, 1e-12);
  EXPECT_EQ(s.max_asn_k, 0);

  // A peak a few ulps above a plateau that starts earlier is the plateau's.
  std::vector<OcPoint> points(6);
  const double asn[] = {1.0, 3.0, 3.0 * (1 + 4e-16), 3.0, 2.0, 1.0};
  const double aoq[] = {0.0, 0.01, 0.02, 0.03, 0.02, 0.0};
  for (int k = 0; k < 6; ++k) {
    points[k].k = static_cast<int32_t>(k);
    points[k].asn = asn[k];
    points[k].aoq = aoq[k];
    points[k].ati = 10.0 * k;
  }
  const LotParameters q = corrected_parameters({5, 1, 3, 0.95, 0.9}).params;
  const OcSummary t = summarize_oc(q, points);
  EXPECT_EQ(t.max_asn_k, 1);
  EXPECT_EQ(t.aoql_k, 3);
  EXPECT_EQ(t.aoql, 0.03);
  EXPECT_EQ(t.ati_k1, 10.0);
}

TEST(EvaluationTest, WalksStoppedBelowTheCutCountAsUndecided) {
  // A lot of 2^21 items whose plan rejects at the first nonconforming item
  // and closes at sample size 2^20 accepting none: k = 0, 1 and 2 keep an
  // open chance of a fair fraction to the end, where it is decided; with
  // k = 2000 or 50000 less than 1e-300 is left open long before the end
  // (after about 6 * 10^5 and 3 * 10^4 items), where the walk stops.
  const LotParameters p = corrected_parameters({2097152, 1, 2, 0.95, 0.90}).params;
  SamplingPlan plan(p.N);
  plan.append_through((1 << 20) - 1, {0, std::nullopt, 1});
  plan.append_through(1 << 20, {0, 0, 1});
  const Evaluation e = evaluate_plan(p, plan, std::vector<int32_t>{0, 1, 2, 2000, 50000}, 2);
  double largest = 0.0;
  int32_t largest_k = 0;
  for (const OcPoint& point : e.points) {
    SCOPED_TRACE(point.k);
    EXPECT_EQ(point.cut_at > 0, point.k >= 2000);
    EXPECT_EQ(point.p_undecided, point.cut_mass);
    if (point.cut_mass > largest) {
      largest = point.cut_mass;
      largest_k = point.k;
    }
  }
  EXPECT_EQ(e.summary.cut_lots, 2u);
  EXPECT_EQ(e.summary.cut_mass, largest);
  EXPECT_GT(largest, 0.0);
  EXPECT_LT(largest, kUndecidedCut);
  // The verdict counts that probability as undecided, under its own rule:
  // far below the tolerance, it is no shortfall.
  EXPECT_EQ(e.verdict.largest_undecided, largest);
  EXPECT_EQ(e.verdict.largest_undecided_k, largest_k);
  EXPECT_FALSE(e.verdict.undecided);
}

}  // namespace
}  // namespace kestor
