#include "engine/plan_risks.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/corrections.h"
#include "engine/exact_oc_reference.h"
#include "engine/exact_search.h"
#include "engine/oc_curve.h"
#include "engine/single_plan.h"

namespace kestor {
namespace {

using testing::exact_oc;

LotParameters lot(int32_t N, int32_t K1, int32_t K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

/// A plan of `last` sample sizes with random numbers that keep
/// acceptance < rejection, closing at `last` when asked.
SamplingPlan random_plan(int N, int last, bool closing, std::mt19937& rng) {
  SamplingPlan plan(N);
  for (int n = 2; n <= last; ++n) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    PlanRow row;
    const int a = pick(-1, n / 3);
    if (a >= 0) row.acceptance = a;
    if (pick(0, 4) != 0) row.rejection = pick(a + 1, n + 1);
    if (closing && n == last) row.rejection = a + 1;
    plan.append(row);
  }
  return plan;
}

void expect_holds(const BoundedProbability& p, const mpq_class& exact) {
  EXPECT_LE(mpq_class(p.low), exact);
  EXPECT_GE(mpq_class(p.high), exact);
  EXPECT_LE(p.low, p.value);
  EXPECT_GE(p.high, p.value);
}

TEST(PlanRisksTest, BoundsHoldTheExactProbabilities) {
  std::mt19937 rng(5);
  std::vector<SamplingPlan> plans = {
      design_exact_plan(lot(100, 2, 10, 0.95, 0.90)).plan,
      design_exact_plan(lot(50, 1, 5, 0.9, 0.9)).plan,
      design_exact_plan(lot(200, 20, 30, 0.99, 0.95)).plan,
      single_sampling_plan(50, {5, 0}),
  };
  for (const int N : {12, 40, 90}) {
    plans.push_back(random_plan(N, N / 2, true, rng));
    plans.push_back(random_plan(N, N, false, rng));
  }
  for (const SamplingPlan& plan : plans) {
    const int N = plan.lot_size();
    SCOPED_TRACE(::testing::Message() << "N " << N << ", last " << plan.last_sample_size());
    StoredPlanRows rows(plan);
    PassWorkspace workspace;
    OcWorkspace oc_workspace;
    for (const int k : {1, 2, N / 10 + 1, N / 4, N / 2, N - 1}) {
      SCOPED_TRACE(k);
      const testing::ExactOc want = exact_oc(plan, k);
      const LotPass full = forward_pass(rows, k, 0.0, workspace);
      EXPECT_TRUE(full.finished);
      expect_holds(full.accept(), want.accept);
      expect_holds(full.reject(), want.reject);
      // The bound is some 4 u per item inspected, not a formality.
      const double width = 2e-15 * (1 + full.asn);
      EXPECT_LT(full.reject().high - full.reject().low, width);
      EXPECT_LT(full.accept().high - full.accept().low, width);
      const OcPoint point = evaluate_lot(plan, k, oc_workspace);
      EXPECT_NEAR(full.asn, point.asn, 1e-12 * point.asn);
      EXPECT_NEAR(full.p_open, point.p_undecided, 1e-15);

      // Cut off early, the interval widens by what is left open.
      const LotPass cut = forward_pass(rows, k, 1e-3, workspace);
      expect_holds(cut.accept(), want.accept);
      expect_holds(cut.reject(), want.reject);
      if (!cut.finished) {
        EXPECT_LE(cut.p_open, 1e-3);
        EXPECT_LT(cut.walked, plan.last_sample_size());
      }
    }
  }
}

TEST(PlanRisksTest, AskedRiskReadsTheLevelAsItsDecimal) {
  struct Case {
    double level;
    uint64_t numerator, denominator;
  };
  for (const Case& c :
       {Case{0.9, 1, 10}, Case{0.95, 5, 100}, Case{1.0, 0, 10}, Case{0.5, 5, 10},
        Case{0.999, 1, 1000}, Case{0.123456789012345 + 0.5, 376543210987655, 1000000000000000}}) {
    const RiskLimit r = RiskLimit::asked(c.level);
    EXPECT_EQ(r.numerator, c.numerator) << c.level;
    EXPECT_EQ(r.denominator, c.denominator) << c.level;
    EXPECT_LE(r.low(), r.value());
    EXPECT_GE(r.high(), r.value());
  }
  // No decimal of 15 places reads back as this level: 1 minus its exact value.
  const double level = 0.9 + 0x1p-52;
  const RiskLimit r = RiskLimit::asked(level);
  EXPECT_EQ(mpq_class(r.numerator, r.denominator), 1 - mpq_class(level));
}

/// The risk as a RiskLimit of the same value, or moved below it by
/// 1 / (denominator * scale).
RiskLimit as_limit(const mpq_class& q, uint64_t scale = 1, bool below = false) {
  const uint64_t num = q.get_num().get_ui();
  const uint64_t den = q.get_den().get_ui();
  return {num * scale - (below ? 1 : 0), den * scale};
}

TEST(PlanRisksTest, TiesAreSettledExactly) {
  // Inspecting 5 of 50 items, k = 1: the one nonconforming item is among
  // them with probability 5/50, so alpha is 1/10 exactly, the risk that the
  // level 0.9 asks for.
  const SamplingPlan single = single_sampling_plan(50, {5, 0});
  StoredPlanRows single_rows(single);
  RiskJudge judge;
  EXPECT_TRUE(judge.within(single_rows, 1, Outcome::kReject, RiskLimit::asked(0.9)));
  EXPECT_TRUE(judge.within(single_rows, 1, Outcome::kReject, {1, 10}));
  EXPECT_FALSE(judge.within(single_rows, 1, Outcome::kReject, {99999999999999, 1000000000000000}));
  EXPECT_TRUE(judge.within(single_rows, 1, Outcome::kReject, {100000000000001, 1000000000000000}));
  EXPECT_EQ(judge.counts().exact, 4u);
  EXPECT_EQ(exact_risk_against(single_rows, 1, Outcome::kReject, {1, 10}), 0);
  // A limit far off is told by the first pass.
  EXPECT_FALSE(judge.within(single_rows, 1, Outcome::kReject, {1, 11}));
  EXPECT_EQ(judge.counts().fast, 1u);

  // Random plans at lots whose risks have small denominators (k = 1, 2,
  // N - 1): each risk equals a limit of its own value, and is above that
  // limit moved down by about 1e-17; both only the exact path can tell. A plan that never rejects
  // under k has a risk of exactly 0.
  std::mt19937 rng(11);
  uint64_t exact_before = judge.counts().exact;
  int ties = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const int N = std::uniform_int_distribution<int>(20, 60)(rng);
    const SamplingPlan plan = random_plan(N, N / 2 + trial % 5, trial % 2 == 0, rng);
    StoredPlanRows rows(plan);
    for (const int k : {1, 2, N - 1}) {
      const testing::ExactOc want = exact_oc(plan, k);
      for (const Outcome outcome : {Outcome::kAccept, Outcome::kReject}) {
        const mpq_class& risk = outcome == Outcome::kAccept ? want.accept : want.reject;
        SCOPED_TRACE(::testing::Message()
                     << "trial " << trial << ", k " << k << ", risk " << risk.get_str());
        if (risk == 0) {
          EXPECT_TRUE(judge.within(rows, k, outcome, {0, 1}));
          continue;
        }
        ASSERT_TRUE(risk.get_den().fits_ulong_p());
        ASSERT_LT(risk.get_den(), 1000000);
        EXPECT_TRUE(judge.within(rows, k, outcome, as_limit(risk)));
        const uint64_t scale = 100000000000000000 / risk.get_den().get_ui();
        EXPECT_FALSE(judge.within(rows, k, outcome, as_limit(risk, scale, true)));
        EXPECT_EQ(exact_risk_against(rows, k, outcome, as_limit(risk)), 0);
        ties += 2;
      }
    }
  }
  EXPECT_GT(ties, 100);
  EXPECT_GE(judge.counts().exact - exact_before, static_cast<uint64_t>(ties));
}

TEST(PlanRisksTest, PlanRisksAtBothLots) {
  const LotParameters p = lot(100, 2, 10, 0.95, 0.90);
  const SamplingPlan plan = design_exact_plan(p).plan;
  const PlanRisks risks = plan_risks(plan, p.K1, p.K2);
  expect_holds(risks.alpha, exact_oc(plan, p.K1).reject);
  expect_holds(risks.beta, exact_oc(plan, p.K2).accept);
  // The figures of Wald's plan on this lot: 0.0133 and 0.0932.
  EXPECT_NEAR(risks.alpha.value, 0.0133, 5e-5);
  EXPECT_NEAR(risks.beta.value, 0.0932, 5e-5);
}

}  // namespace
}  // namespace kestor
