#include "engine/verdict.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/oc_curve.h"

namespace kestor {
namespace {

LotParameters lot(int N, int K1, int K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

OcPoint point(int32_t k, double accept, double reject, double undecided) {
  OcPoint p;
  p.k = k;
  p.p_accept = accept;
  p.p_reject = reject;
  p.p_undecided = undecided;
  return p;
}

TEST(VerdictTest, ARiskIsWorseOnlyPastTheTolerance) {
  // Lot of 4 items, K1 = 1, K2 = 3, alpha = beta = 0.25 (1-alpha = 1-beta = 0.75).
  const LotParameters p = lot(4, 1, 3, 0.75, 0.75);
  SamplingPlan plan(4);
  plan.append(PlanRow{0, 0, 1});
  struct Case {
    double alpha_excess, beta_excess;
    bool alpha_worse, beta_worse;
  };
  for (const Case c : {Case{0, 0, false, false}, Case{1e-12, 0, false, false},
                       Case{2e-12, 0, true, false}, Case{0, 1e-12, false, false},
                       Case{-0.1, 3e-12, false, true}, Case{0.01, 0.2, true, true}}) {
    const double alpha = 0.25 + c.alpha_excess, beta = 0.25 + c.beta_excess;
    const std::vector<OcPoint> points = {point(0, 1, 0, 0), point(1, 1 - alpha, alpha, 0),
                                         point(2, 0.5, 0.5, 0), point(3, beta, 1 - beta, 0),
                                         point(4, 0, 1, 0)};
    const RiskVerdict v = judge_risks(p, plan, points);
    SCOPED_TRACE(testing::Message() << c.alpha_excess << " " << c.beta_excess);
    EXPECT_EQ(v.actual_alpha, alpha);
    EXPECT_EQ(v.actual_beta, beta);
    EXPECT_EQ(v.alpha_worse, c.alpha_worse);
    EXPECT_EQ(v.beta_worse, c.beta_worse);
    EXPECT_EQ(v.meets(), !c.alpha_worse && !c.beta_worse);
  }
  // The points of a grid of k, each known by its own k.
  const std::vector<OcPoint> grid = {point(0, 1, 0, 0), point(1, 0.7, 0.3, 0),
                                     point(3, 0.1, 0.5, 0.4), point(4, 0, 1, 0)};
  const RiskVerdict v = judge_risks(p, plan, grid);
  EXPECT_EQ(v.actual_alpha, 0.3);
  EXPECT_TRUE(v.alpha_worse);
  EXPECT_FALSE(v.beta_worse);
  EXPECT_TRUE(v.undecided);
  EXPECT_EQ(v.undecided_k2, 0.4);
  EXPECT_EQ(v.largest_undecided_k, 3);
}

TEST(VerdictTest, RelativeExcessIsASharePositiveNominalsAlone) {
  EXPECT_NEAR(*relative_excess(0.06, 0.05), 0.2, 1e-12);
  EXPECT_EQ(*relative_excess(0.1, 0.1), 0.0);
  EXPECT_FALSE(relative_excess(3.6205e-05, 0.0).has_value());
  EXPECT_FALSE(relative_excess(0.0, 0.0).has_value());
}

TEST(VerdictTest, ShortfallsOfDesignedPlans) {
  // The plans of the classic search and what their evaluations show.
  struct Case {
    int N, K1, K2;
    double accept, reject;
    bool alpha_worse, beta_worse, never_rejects, never_accepts, undecided, judged_nothing;
  };
  const Case cases[] = {
      // beta 0.1033 against 0.1
      {1000, 10, 50, 0.90, 0.90, false, true, false, false, false, false},
      // alpha 0.0504 against 0.05
      {1000, 900, 999, 0.95, 0.90, true, false, false, false, false, false},
      // beta 0.809 against 0.5
      {100, 2, 10, 0.5, 0.5, false, true, false, false, false, false},
      // alpha 0 and beta 0.0036 look better than asked, but no lot is ever
      // rejected and at K2 almost every lot stays undecided.
      {40, 10, 11, 0.999999, 0.90, false, false, true, false, true, false},
      // The classic arithmetic runs out before sample size 2.
      {32767, 5, 50, 0.95, 0.90, false, false, true, true, true, true},
      // Plans that meet both risks.
      {100, 2, 10, 0.95, 0.90, false, false, false, false, false, false},
      {2, 1, 2, 0.95, 0.90, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.N << " " << c.K1 << " " << c.K2 << " " << c.accept << " " << c.reject);
    const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
    const PlanDesign design = design_classic_plan(classic_parameters(p));
    const RiskVerdict v = judge_risks(p, design.plan, evaluate_oc(design.plan));
    EXPECT_EQ(v.alpha_worse, c.alpha_worse);
    EXPECT_EQ(v.beta_worse, c.beta_worse);
    EXPECT_EQ(v.never_rejects, c.never_rejects);
    EXPECT_EQ(v.never_accepts, c.never_accepts);
    EXPECT_EQ(v.undecided, c.undecided);
    EXPECT_EQ(v.judged_nothing, c.judged_nothing);
    const bool meets = !c.alpha_worse && !c.beta_worse && !c.never_rejects && !c.never_accepts &&
                       !c.undecided && !c.judged_nothing;
    EXPECT_EQ(v.meets(), meets);
  }
  // The 40-item lot: an alpha of 0 beside lots left undecided at K2.
  const LotParameters p = lot(40, 10, 11, 0.999999, 0.90);
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  const RiskVerdict v = judge_risks(p, design.plan, evaluate_oc(design.plan));
  EXPECT_EQ(v.actual_alpha, 0.0);
  EXPECT_NEAR(v.undecided_k2, 0.996, 0.0005);
}

}  // namespace
}  // namespace kestor
