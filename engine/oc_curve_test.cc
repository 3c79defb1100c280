#include "engine/oc_curve.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/classic_design.h"
#include "engine/exact_oc_reference.h"
#include "tests/support/test_support.h"

namespace kestor {
namespace {

using testing::plan_parameters;

/// Bounds of a comparison with an independent computation: probabilities and
/// the AOQ absolutely, the item counts relative to their size.
void expect_close(const OcPoint& got, const OcPoint& want, double tolerance) {
  EXPECT_NEAR(got.p_accept, want.p_accept, tolerance);
  EXPECT_NEAR(got.p_reject, want.p_reject, tolerance);
  EXPECT_NEAR(got.p_undecided, want.p_undecided, tolerance);
  EXPECT_NEAR(got.aoq, want.aoq, tolerance);
  EXPECT_NEAR(got.asn, want.asn, tolerance * std::max(1.0, want.asn));
  EXPECT_NEAR(got.ati, want.ati, tolerance * std::max(1.0, want.ati));
}

/// Judges a count the way an inspector reads the plan: accept at or below
/// the acceptance number, else reject at or above the rejection number.
enum class Verdict { kGoOn, kAccept, kReject };
Verdict judge(const PlanRow& step, int d) {
  if (step.acceptance && d <= *step.acceptance) return Verdict::kAccept;
  if (step.rejection && d >= *step.rejection) return Verdict::kReject;
  return Verdict::kGoOn;
}

/// Every arrangement of k nonconforming items among the N positions of the
/// lot is equally likely; each is walked through the plan item by item.
std::vector<OcPoint> brute_force(const SamplingPlan& plan) {
  const int N = plan.lot_size();
  const int last = plan.last_sample_size();
  std::vector<OcPoint> result;
  for (int k = 0; k <= N; ++k) {
    int64_t arrangements = 0, accepted = 0, rejected = 0, undecided = 0;
    int64_t items_accepted = 0, items_decided = 0, outgoing = 0;
    for (uint32_t lot = 0; lot < (1u << N); ++lot) {
      if (std::popcount(lot) != k) continue;
      ++arrangements;
      int d = 0;
      Verdict verdict = Verdict::kGoOn;
      int n = 0;
      while (n < last && verdict == Verdict::kGoOn) {
        d += (lot >> n) & 1u;
        ++n;
        if (n >= 2) verdict = judge(plan.row(n), d);
      }
      switch (verdict) {
        case Verdict::kAccept:
          ++accepted;
          items_accepted += n;
          items_decided += n;
          outgoing += k - d;
          break;
        case Verdict::kReject:
          ++rejected;
          items_decided += n;
          break;
        case Verdict::kGoOn:
          ++undecided;
          items_decided += n;
          break;
      }
    }
    const double total = static_cast<double>(arrangements);
    OcPoint p;
    p.p_accept = accepted / total;
    p.p_reject = rejected / total;
    p.p_undecided = undecided / total;
    p.asn = items_decided / total;
    p.aoq = outgoing / total / N;
    p.ati = (items_accepted + static_cast<double>(rejected + undecided) * N) / total;
    result.push_back(p);
  }
  return result;
}

/// The exact rational recursion, in the figures of an OcPoint.
OcPoint exact_recursion(const SamplingPlan& plan, int k) {
  const testing::ExactOc e = testing::exact_oc(plan, k);
  const int N = plan.lot_size();
  OcPoint p;
  p.p_accept = e.accept.get_d();
  p.p_reject = e.reject.get_d();
  p.p_undecided = e.undecided.get_d();
  p.asn = e.asn.get_d();
  p.aoq = mpq_class(e.outgoing / N).get_d();
  p.ati = mpq_class(e.items_accepted + (e.reject + e.undecided) * N).get_d();
  return p;
}

/// A plan of `last` sample sizes with numbers drawn at random, as the engine
/// could leave them and beyond: sizes without numbers, wide and narrow
/// continue bands, and now and then numbers that overlap.
SamplingPlan random_plan(int N, int last, bool closing, std::mt19937& rng) {
  SamplingPlan plan(N);
  for (int n = 2; n <= last; ++n) {
    PlanRow step;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int a = pick(-1, n);
    if (a >= 0) step.acceptance = a;
    const int kind = pick(0, 9);
    if (kind == 1) {
      step.rejection = pick(1, std::max(1, a));  // overlapping
    } else if (kind != 0) {
      step.rejection = pick(std::max(1, a + 1), n + 1);
    }
    if (closing && n == last) {
      const int end = std::uniform_int_distribution<int>(0, last - 1)(rng);
      step.acceptance = end;
      step.rejection = end + 1;
    }
    plan.append(step);
  }
  return plan;
}

TEST(OcCurveTest, SmallestLotByHand) {
  // N 2, K1 1, K2 2 closes at sample size 2 with numbers 1 and 2: both items
  // are always drawn, and only k = 2 rejects.
  const PlanDesign design = design_classic_plan(plan_parameters(2, 1, 2, 0.95, 0.90));
  ASSERT_EQ(design.end, DesignEnd::kComplete);
  const std::vector<OcPoint> oc = evaluate_oc(design.plan, 1);
  ASSERT_EQ(oc.size(), 3u);
  for (int k = 0; k <= 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(oc[k].p_accept, k < 2 ? 1.0 : 0.0);
    EXPECT_EQ(oc[k].p_reject, k < 2 ? 0.0 : 1.0);
    EXPECT_EQ(oc[k].p_undecided, 0.0);
    EXPECT_EQ(oc[k].asn, 2.0);
    EXPECT_EQ(oc[k].aoq, 0.0);  // nothing is left undrawn
    EXPECT_EQ(oc[k].ati, 2.0);
  }
}

TEST(OcCurveTest, UndecidedLotsCountTheirItems) {
  // N 4, one sample size: 2 items, accept at 0, reject at 2. With k = 1 half
  // the samples hold no nonconforming item (C(3,2) / C(4,2)).
  SamplingPlan plan(4);
  plan.append({0, 0, 2});
  OcWorkspace workspace;
  const OcPoint p = evaluate_lot(plan, 1, workspace);
  EXPECT_DOUBLE_EQ(p.p_accept, 0.5);
  EXPECT_EQ(p.p_reject, 0.0);
  EXPECT_DOUBLE_EQ(p.p_undecided, 0.5);
  EXPECT_DOUBLE_EQ(p.asn, 2.0);
  EXPECT_DOUBLE_EQ(p.aoq, 0.5 * 1 / 4);  // the one nonconforming item passes
  EXPECT_DOUBLE_EQ(p.ati, 0.5 * 2 + 0.5 * 4);

  // A plan that judges no sample size leaves every lot undecided, uninspected.
  plan = SamplingPlan(4);
  const OcPoint none = evaluate_lot(plan, 3, workspace);
  EXPECT_EQ(none.p_undecided, 1.0);
  EXPECT_EQ(none.p_accept + none.p_reject, 0.0);
  EXPECT_EQ(none.asn, 0.0);
  EXPECT_EQ(none.aoq, 0.0);  // inspected in full and cleared, as a rejected lot
  EXPECT_EQ(none.ati, 4.0);
}

TEST(OcCurveTest, MatchesEveryArrangementOfTinyLots) {
  std::mt19937 rng(20240611);
  std::vector<SamplingPlan> plans;
  for (int N = 2; N <= 12; ++N) {
    for (int trial = 0; trial < 6; ++trial) {
      const int last = std::uniform_int_distribution<int>(0, N)(rng);
      plans.push_back(random_plan(N, last, trial % 2 == 0, rng));
    }
  }
  // And the engine's own plans, closing, running to the lot's end, and with
  // the limits at their extremes.
  for (const PlanParameters& p :
       {plan_parameters(12, 2, 6, 0.95, 0.90), plan_parameters(12, 1, 2, 0.99999, 0.90),
        plan_parameters(10, 3, 4, 0.80, 0.80), plan_parameters(11, 1, 10, 1.0, 1.0),
        plan_parameters(9, 2, 5, 0.5, 0.5), plan_parameters(12, 5, 6, 0.95, 0.90)}) {
    plans.push_back(design_classic_plan(p).plan);
  }
  for (const SamplingPlan& plan : plans) {
    SCOPED_TRACE(::testing::Message()
                 << "N " << plan.lot_size() << ", last " << plan.last_sample_size());
    const std::vector<OcPoint> want = brute_force(plan);
    const std::vector<OcPoint> got = evaluate_oc(plan, 1);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      SCOPED_TRACE(k);
      expect_close(got[k], want[k], 1e-12);
    }
  }
}

TEST(OcCurveTest, MatchesTheExactRecursionInRationals) {
  std::mt19937 rng(77);
  std::vector<SamplingPlan> plans = {
      design_classic_plan(plan_parameters(100, 2, 10, 0.95, 0.90)).plan,    // closes at 53
      design_classic_plan(plan_parameters(50, 2, 10, 1.0, 0.90)).plan,      // alpha 0
      design_classic_plan(plan_parameters(50, 2, 10, 0.99999, 0.90)).plan,  // runs to the lot's end
      design_classic_plan(plan_parameters(40, 5, 6, 0.95, 0.90)).plan,
  };
  for (const int N : {30, 60}) plans.push_back(random_plan(N, N, false, rng));
  plans.push_back(random_plan(45, 30, true, rng));
  for (const SamplingPlan& plan : plans) {
    SCOPED_TRACE(::testing::Message()
                 << "N " << plan.lot_size() << ", last " << plan.last_sample_size());
    const std::vector<OcPoint> got = evaluate_oc(plan, 2);
    for (int k = 0; k <= plan.lot_size(); ++k) {
      SCOPED_TRACE(k);
      expect_close(got[k], exact_recursion(plan, k), 1e-12);
    }
  }
}

TEST(OcCurveTest, InvariantsOverRandomPlans) {
  std::mt19937 rng(4242);
  for (int trial = 0; trial < 60; ++trial) {
    const int N = std::uniform_int_distribution<int>(2, 400)(rng);
    const int last = std::uniform_int_distribution<int>(2, std::min(N, 150))(rng);
    const SamplingPlan plan = random_plan(N, last, trial % 2 == 0, rng);
    const bool closing = plan.complete();
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ", N " << N << ", last " << last);
    const std::vector<OcPoint> oc = evaluate_oc(plan);
    for (int k = 0; k <= N; ++k) {
      const OcPoint& p = oc[k];
      ASSERT_NEAR(p.p_accept + p.p_reject + p.p_undecided, 1.0, 1e-12) << "k " << k;
      ASSERT_GE(p.p_accept, 0.0);
      ASSERT_GE(p.p_undecided, 0.0);
      ASSERT_LE(p.asn, last + 1e-9);
      if (closing) {
        ASSERT_EQ(p.p_undecided, 0.0) << "k " << k;
      }
      if (k > 0) {
        ASSERT_LE(oc[k].p_accept, oc[k - 1].p_accept + 1e-15) << "k " << k;
      }
    }
    if (closing) {
      EXPECT_EQ(oc[0].p_accept, 1.0);
    }
  }
}

/// A plan whose continue band is the three counts above n / 100 - 1, closing
/// at `last`.
SamplingPlan narrow_band_plan(int32_t N, int32_t last) {
  SamplingPlan plan(N);
  for (int32_t n = 2; n <= last; ++n) {
    PlanRow step;
    if (n / 100 >= 1) step.acceptance = n / 100 - 1;
    step.rejection = n / 100 + 3;
    if (n == last) step.rejection = step.acceptance.value_or(-1) + 1;
    plan.append(step);
  }
  return plan;
}

TEST(OcCurveTest, LargestLotMatchesTheExactRecursion) {
  // Counts of the largest lot: N - n, k - d and their products with the
  // probabilities must not wrap.
  constexpr int32_t N = 2147483647;
  const SamplingPlan plan = narrow_band_plan(N, 300);
  OcWorkspace workspace;
  for (const int32_t k : {1, N / 100, N / 2, N - 1, N}) {
    SCOPED_TRACE(k);
    expect_close(evaluate_lot(plan, k, workspace), exact_recursion(plan, k), 1e-12);
  }
}

TEST(OcCurveTest, MemoryFollowsTheWindowNotTheSampleSizes) {
  // A million sample sizes whose undecided counts are never more than three:
  // the scratch storage stays that narrow, at the k where the walk lasts
  // longest and at both ends.
  const SamplingPlan plan = narrow_band_plan(2147483647, 1000000);
  OcWorkspace workspace;
  for (const int32_t k : {0, 21474836, 2147483647}) {
    SCOPED_TRACE(k);
    const OcPoint p = evaluate_lot(plan, k, workspace);
    EXPECT_NEAR(p.p_accept + p.p_reject + p.p_undecided, 1.0, 1e-12);
    EXPECT_LE(workspace.before.size(), 16u);
    EXPECT_LE(workspace.after.size(), 16u);
  }
}

TEST(OcCurveTest, ChosenLotsMatchTheWholeCurve) {
  const SamplingPlan plan = design_classic_plan(plan_parameters(300, 5, 40, 0.95, 0.90)).plan;
  const std::vector<OcPoint> all = evaluate_oc(plan, 1);
  const std::vector<int32_t> ks = {0, 4, 5, 6, 39, 40, 41, 299, 300};
  std::size_t reported = 0;
  const std::vector<OcPoint> some =
      evaluate_oc(plan, ks, 2, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, ks.size());
        EXPECT_GT(done, reported);
        reported = done;
      });
  EXPECT_EQ(reported, ks.size());
  ASSERT_EQ(some.size(), ks.size());
  for (std::size_t i = 0; i < ks.size(); ++i) {
    EXPECT_EQ(some[i].k, ks[i]);
    EXPECT_EQ(all[static_cast<std::size_t>(ks[i])].k, ks[i]);
    EXPECT_EQ(some[i].p_accept, all[static_cast<std::size_t>(ks[i])].p_accept);
    EXPECT_EQ(some[i].asn, all[static_cast<std::size_t>(ks[i])].asn);
    EXPECT_EQ(&oc_point_at(some, ks[i]), &some[i]);
  }
}

TEST(OcCurveTest, ThreadCountDoesNotChangeTheResult) {
  const SamplingPlan plan = design_classic_plan(plan_parameters(3000, 30, 300, 0.95, 0.90)).plan;
  const std::vector<OcPoint> one = evaluate_oc(plan, 1);
  for (const unsigned threads : {2u, 7u, 0u}) {
    const std::vector<OcPoint> many = evaluate_oc(plan, threads);
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
      // Bit for bit: every lot is worked out alone, whichever thread takes it.
      ASSERT_EQ(many[k].p_accept, one[k].p_accept) << k;
      ASSERT_EQ(many[k].asn, one[k].asn) << k;
      ASSERT_EQ(many[k].ati, one[k].ati) << k;
    }
  }
}

}  // namespace
}  // namespace kestor
