#include "engine/oc_curve.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/classic_design.h"
#include "engine/draw_step.h"
#include "engine/exact_oc_reference.h"
#include "engine/lot_group.h"
#include "engine/single_plan.h"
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

/// The recursion over every state (n, d), 0 <= d <= n, in exact rationals,
/// through sample size `stop_at` (the plan's last when 0): what is open
/// there counts as undecided, as the evaluation counts it.
OcPoint exact_recursion(const SamplingPlan& plan, int64_t k, int stop_at = 0) {
  const int64_t N = plan.lot_size();
  const int last = plan.last_sample_size();
  const int end = stop_at == 0 ? last : stop_at;
  std::vector<mpq_class> open(1, mpq_class(1));
  mpq_class accept, reject, items_accepted, items_rejected, outgoing;
  auto q = [](int64_t numerator, int64_t denominator) {
    mpq_class r;
    mpz_class top, bottom;
    mpz_set_si(top.get_mpz_t(), numerator);
    mpz_set_si(bottom.get_mpz_t(), denominator);
    r = mpq_class(top, bottom);
    r.canonicalize();
    return r;
  };
  for (int n = 0; n < end; ++n) {
    std::vector<mpq_class> next(n + 2);
    for (int d = 0; d <= n; ++d) {
      if (open[d] == 0) continue;
      if (k - d > 0) next[d + 1] += open[d] * q(k - d, N - n);
      if (N - n - (k - d) > 0) next[d] += open[d] * q(N - n - (k - d), N - n);
    }
    const int size = n + 1;
    if (size >= 2) {
      const PlanRow row = plan.row(size);
      for (int d = 0; d <= size; ++d) {
        if (next[d] == 0) continue;
        switch (judge(row, d)) {
          case Verdict::kAccept:
            accept += next[d];
            items_accepted += next[d] * size;
            outgoing += next[d] * (k - d);
            next[d] = 0;
            break;
          case Verdict::kReject:
            reject += next[d];
            items_rejected += next[d] * size;
            next[d] = 0;
            break;
          case Verdict::kGoOn:
            break;
        }
      }
    }
    open = std::move(next);
  }
  mpq_class undecided;
  for (const mpq_class& m : open) undecided += m;
  OcPoint p;
  p.p_accept = accept.get_d();
  p.p_reject = reject.get_d();
  p.p_undecided = undecided.get_d();
  p.asn = mpq_class(items_accepted + items_rejected + undecided * last).get_d();
  p.aoq = mpq_class(outgoing / N).get_d();
  p.ati = mpq_class(items_accepted + (reject + undecided) * N).get_d();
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

/// The plans checked against exact rationals: the engine's (closing; alpha
/// 0; running to the lot's end with lots undecided; a narrow band) and
/// random ones that close or not.
std::vector<SamplingPlan> rational_check_plans() {
  std::mt19937 rng(77);
  std::vector<SamplingPlan> plans = {
      design_classic_plan(plan_parameters(100, 2, 10, 0.95, 0.90)).plan,    // closes at 53
      design_classic_plan(plan_parameters(50, 2, 10, 1.0, 0.90)).plan,      // alpha 0
      design_classic_plan(plan_parameters(50, 2, 10, 0.99999, 0.90)).plan,  // runs to the lot's end
      design_classic_plan(plan_parameters(40, 5, 6, 0.95, 0.90)).plan,
  };
  for (const int N : {30, 60}) plans.push_back(random_plan(N, N, false, rng));
  plans.push_back(random_plan(45, 30, true, rng));
  return plans;
}

TEST(OcCurveTest, MatchesTheExactRecursionInRationals) {
  for (const SamplingPlan& plan : rational_check_plans()) {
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

/// Each figure within `tolerance` of the exact one relative to its size, so
/// that a tiny probability is held to its own digits.
void expect_relative(const OcPoint& got, const OcPoint& want, double tolerance) {
  EXPECT_NEAR(got.p_accept, want.p_accept, tolerance * want.p_accept);
  EXPECT_NEAR(got.p_reject, want.p_reject, tolerance * want.p_reject);
  EXPECT_NEAR(got.p_undecided, want.p_undecided, tolerance * want.p_undecided);
  EXPECT_NEAR(got.asn, want.asn, tolerance * want.asn);
  EXPECT_NEAR(got.aoq, want.aoq, tolerance * want.aoq);
  EXPECT_NEAR(got.ati, want.ati, tolerance * want.ati);
}

/// A plan of long runs of equal numbers: each run keeps or raises the
/// numbers of the one before; now and then a run has no rejection number, or
/// no number at all, and the acceptance number rises to meet the rejection
/// number at the end when `closing`.
SamplingPlan long_run_plan(int32_t N, int32_t last, bool closing, std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  SamplingPlan plan(N);
  int acceptance = -1;
  int rejection = pick(1, 4);
  int32_t n = 2;
  while (n <= last) {
    const int32_t end = std::min<int32_t>(last, n + pick(last / 5, last / 2));
    PlanRow row;
    const int kind = pick(0, 9);
    if (acceptance >= 0) row.acceptance = acceptance;
    if (kind > 1) row.rejection = rejection;
    if (kind == 0) row.acceptance.reset();
    if (closing && end == last) {
      row.acceptance = rejection - 1;
      row.rejection = rejection;
    }
    plan.append_through(end, row);
    n = end + 1;
    if (pick(0, 1) == 0) {
      acceptance = std::min(acceptance + 1, rejection - 2);
    } else {
      rejection += pick(1, 2);
    }
  }
  return plan;
}

TEST(OcCurveTest, MovesOverLongRunsMatchTheExactRecursion) {
  std::mt19937 rng(31337);
  struct Case {
    SamplingPlan plan;
    std::vector<int32_t> ks;
  };
  std::vector<Case> cases;
  for (const int32_t N : {500, 1200}) {
    for (int trial = 0; trial < 3; ++trial) {
      const int32_t last = std::uniform_int_distribution<int32_t>(N / 2, N)(rng);
      std::vector<int32_t> ks = {0, 1, 2, 3, 5, 8, 13, N / 10, N / 2, N - 3, N};
      cases.push_back({long_run_plan(N, last, trial != 1, rng), ks});
    }
  }
  // The largest lot: no count can wrap, and runs of hundreds of sample
  // sizes are taken in one move.
  SamplingPlan largest(2147483647);
  largest.append_through(400, {0, std::nullopt, 2});
  largest.append_through(700, {0, 0, 3});
  largest.append_through(900, {0, 1, 3});
  largest.append_through(901, {0, 1, 2});
  cases.push_back({largest, {0, 1, 2, 3, 4, 30}});
  for (const Case& c : cases) {
    const SamplingPlan& plan = c.plan;
    SCOPED_TRACE(::testing::Message()
                 << "N " << plan.lot_size() << ", last " << plan.last_sample_size());
    std::size_t moves = 0;
    OcWorkspace workspace;
    for (const int32_t k : c.ks) {
      SCOPED_TRACE(k);
      const OcPoint got = evaluate_lot(plan, k, workspace, 0);
      moves += workspace.moves;
      expect_relative(got, exact_recursion(plan, k, got.cut_at), 1e-12);
      if (got.cut_at > 0) {
        EXPECT_EQ(got.p_undecided, got.cut_mass);
        EXPECT_LT(got.cut_mass, kUndecidedCut);
      }
    }
    EXPECT_GT(moves, 0u);
  }
}

/// A plan that rejects at the first nonconforming item from sample size 2
/// through `last` and accepts nothing: only d = 0 stays open, with the chance
/// C(N - n, k) / C(N, k) after n items, and the first nonconforming item,
/// at T, rejects at sample size max(T, 2).
SamplingPlan first_item_rejects(int32_t N, int32_t last) {
  SamplingPlan plan(N);
  plan.append_through(last, {0, std::nullopt, 1});
  return plan;
}

/// C(N - n, k) / C(N, k) = prod over i < k of (N - n - i) / (N - i).
mpq_class none_drawn(int64_t N, int64_t k, int64_t n) {
  mpq_class open(1);
  for (int64_t i = 0; i < k; ++i) {
    open *= mpq_class(mpz_class(std::to_string(N - n - i)), mpz_class(std::to_string(N - i)));
  }
  return open;
}

TEST(OcCurveTest, WalkStopsBelowTheCutAndCountsTheRestAsUndecided) {
  // 6000 items of which 1500 nonconforming: the chance that none is drawn
  // falls below 1e-300 about 2000 items in. Draw by draw (the window is one
  // count, and a move would cost as much as the draws) the walk stops at
  // the first sample size it looks where the open probability is below the
  // cut; a walk without the shortcuts carries it to 0 by underflow.
  // At the largest lot with k = 1000 the run of 2 * 10^9 sample sizes is
  // taken in moves, each as long as its factors stay in range and what it
  // leaves open a normal double, and the walk stops after the move that takes
  // the open probability below the cut.
  struct Case {
    int32_t N, k, last;
    int64_t shortcuts_above;
    bool moves;
  };
  for (const Case& c : {Case{6000, 1500, 5000, 0, false},
                        Case{2147483647, 1000, 2000000000, kShortcutsAbove, true}}) {
    SCOPED_TRACE(c.N);
    const SamplingPlan plan = first_item_rejects(c.N, c.last);
    OcWorkspace workspace;
    const OcPoint got = evaluate_lot(plan, c.k, workspace, c.shortcuts_above);
    EXPECT_EQ(workspace.moves > 0, c.moves);
    ASSERT_GT(got.cut_at, 0);
    ASSERT_LT(got.cut_at, c.last);
    const double open = none_drawn(c.N, c.k, got.cut_at).get_d();
    EXPECT_GT(open, 0.0);
    EXPECT_LT(open, kUndecidedCut);
    EXPECT_NEAR(got.cut_mass, open, 1e-12 * open);
    // The open probability counts as undecided and bounds what the rest of
    // the walk would have rejected.
    EXPECT_EQ(got.p_undecided, got.cut_mass);
    EXPECT_EQ(got.p_accept, 0.0);
    EXPECT_NEAR(got.p_reject, 1.0, 1e-14);
    // E[T] = (N + 1) / (k + 1), plus P(T = 1) = k / N for the item that
    // waits for sample size 2; what lies past the cut is below 1e-290.
    const double N = c.N;
    const double asn = (N + 1) / (c.k + 1) + c.k / N;
    EXPECT_NEAR(got.asn, asn, 1e-12 * asn);
    EXPECT_NEAR(got.ati, N, 1e-12 * N);
  }
  // Below the shortcuts' lot size the walk goes on to underflow, as it always
  // did.
  const OcPoint plain = [] {
    OcWorkspace workspace;
    return evaluate_lot(first_item_rejects(6000, 5000), 1500, workspace);
  }();
  EXPECT_EQ(plain.cut_at, 0);
  EXPECT_EQ(plain.cut_mass, 0.0);
  EXPECT_EQ(plain.p_undecided, 0.0);
}

/// The exact percentiles of the sample number and P(more than `beyond_n`
/// items) of a plan at one lot, from the exact recursion's probability of a
/// decision at each sample size: the least n whose cumulative probability
/// reaches the level (within kLevelTolerance, as documented), the undecided
/// runs counting the last sample size.
struct ExactSampleNumber {
  std::array<int32_t, kDecidedLevels.size()> within;
  mpq_class beyond;  ///< 0 unless 0 < beyond_n < the last sample size.
};

ExactSampleNumber exact_sample_number(const SamplingPlan& plan, int k, int beyond_n) {
  const testing::ExactOc exact = testing::exact_oc(plan, k);
  const int last = plan.last_sample_size();
  const mpq_class levels[] = {mpq_class(1, 2), mpq_class(9, 10), mpq_class(99, 100),
                              mpq_class(999, 1000)};
  ExactSampleNumber r;
  r.within.fill(kNotReached);
  mpq_class cumulative;
  for (int n = 0; n <= last; ++n) {
    cumulative += exact.decided_at[static_cast<std::size_t>(n)];
    if (n == last) cumulative += exact.undecided;
    if (n == beyond_n && n < last) r.beyond = 1 - cumulative;
    for (std::size_t i = 0; i < r.within.size(); ++i) {
      if (r.within[i] == kNotReached &&
          cumulative >= levels[i] * (1 - mpq_class(kLevelTolerance))) {
        r.within[i] = n;
      }
    }
  }
  return r;
}

void expect_sample_number(const OcPoint& got, const ExactSampleNumber& want) {
  for (std::size_t i = 0; i < want.within.size(); ++i) {
    EXPECT_EQ(got.decided_within[i], want.within[i]) << "level " << kDecidedLevels[i];
  }
  const double beyond = want.beyond.get_d();
  EXPECT_NEAR(got.p_beyond, beyond, 1e-12 * beyond + 1e-300);
}

TEST(SampleNumberTest, PercentilesAndTheTailMatchExactRationals) {
  // At every k, P(more than n items) asked at a sample size well inside
  // each plan.
  const std::vector<SamplingPlan> plans = rational_check_plans();
  for (const SamplingPlan& plan : plans) {
    const int last = plan.last_sample_size();
    const int beyond_n = std::max(1, last / 3);
    SCOPED_TRACE(::testing::Message() << "N " << plan.lot_size() << ", last " << last);
    const std::vector<int32_t> ks = [&] {
      std::vector<int32_t> all(static_cast<std::size_t>(plan.lot_size()) + 1);
      for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int32_t>(k);
      return all;
    }();
    const std::vector<OcPoint> got = evaluate_oc(plan, ks, 2, {}, beyond_n);
    for (int k = 0; k <= plan.lot_size(); ++k) {
      SCOPED_TRACE(k);
      expect_sample_number(got[static_cast<std::size_t>(k)],
                           exact_sample_number(plan, k, beyond_n));
    }
  }
  // Beyond the last sample size, or with none asked, no run goes on.
  OcWorkspace workspace;
  EXPECT_EQ(evaluate_lot(plans[2], 5, workspace, kShortcutsAbove, 50).p_beyond, 0.0);
  EXPECT_EQ(evaluate_lot(plans[2], 5, workspace).p_beyond, 0.0);
}

TEST(SampleNumberTest, MovesStopShortOfEachLevelAndOfTheWatchedSize) {
  // With the shortcuts on, a move over a run of sample sizes would step over
  // the sample size where a level is reached, or over the one watched:
  // each is still met exactly, and the figures the moves give stay those
  // of the exact recursion.
  std::mt19937 rng(9001);
  for (const int32_t N : {500, 1200}) {
    for (int trial = 0; trial < 3; ++trial) {
      const int32_t last = std::uniform_int_distribution<int32_t>(N / 2, N)(rng);
      const SamplingPlan plan = long_run_plan(N, last, trial != 1, rng);
      const int beyond_n = last / 2 + 7;
      SCOPED_TRACE(::testing::Message() << "N " << N << ", last " << last);
      std::size_t moves = 0;
      OcWorkspace workspace;
      for (const int32_t k : {1, 3, N / 20, N / 10, N / 4, N / 2}) {
        SCOPED_TRACE(k);
        const OcPoint got = evaluate_lot(plan, k, workspace, 0, beyond_n);
        moves += workspace.moves;
        if (got.cut_at > 0 && got.cut_at <= beyond_n) {
          // Stopped below the cut before the watched size: what is left
          // counts as going on.
          EXPECT_EQ(got.p_beyond, got.cut_mass);
          OcPoint rest = got;
          rest.p_beyond = 0.0;
          ExactSampleNumber want = exact_sample_number(plan, k, beyond_n);
          want.beyond = 0;
          expect_sample_number(rest, want);
        } else {
          expect_sample_number(got, exact_sample_number(plan, k, beyond_n));
        }
        expect_close(got, exact_recursion(plan, k, got.cut_at), 1e-12);
      }
      EXPECT_GT(moves, 0u);
    }
  }
}

TEST(SampleNumberTest, ACumulativeProbabilityEqualToTheLevelReachesIt) {
  // Exactly a level in rationals, a unit or two of the last place below it
  // in doubles: at N = 9, k = 3 the sample size 2 accepts d = 0 and rejects
  // d = 2, decided with probability 30/72 + 6/72 = 1/2; at N = 30, k = 1
  // sample size 3 accepts d = 0, with probability 27/30 = 9/10.
  struct Case {
    int32_t N, k, at;
    PlanRow row;
    std::size_t level;
  };
  for (const Case& c : {Case{9, 3, 2, {0, 0, 2}, kLevel50}, Case{30, 1, 3, {0, 0, 2}, kLevel90}}) {
    SCOPED_TRACE(c.N);
    SamplingPlan plan(c.N);
    if (c.at > 2) plan.append_through(c.at - 1, PlanRow{});
    plan.append(c.row);
    OcWorkspace workspace;
    // The plan ended there: what it decides falls short of the level in
    // doubles.
    const OcPoint there = evaluate_lot(plan, c.k, workspace);
    EXPECT_LT(there.p_accept + there.p_reject, kDecidedLevels[c.level]);
    plan.append({0, c.at, c.at + 1});
    const OcPoint got = evaluate_lot(plan, c.k, workspace);
    EXPECT_EQ(got.decided_within[c.level], c.at);
    EXPECT_EQ(got.decided_within[kLevel999], c.at + 1);
  }
  const double level = kDecidedLevels[kLevel50];
  EXPECT_TRUE(reaches_level(std::nextafter(level, 0.0), level));
  EXPECT_TRUE(reaches_level(level * (1.0 - 0.5 * kLevelTolerance), level));
  EXPECT_FALSE(reaches_level(level * (1.0 - 2.0 * kLevelTolerance), level));
}

TEST(SampleNumberTest, ALotNeverInspectedIsDecidedAtNoItem) {
  // A plan that judges no sample size leaves every lot undecided with no
  // item inspected; the single plan inspects its n items in every lot.
  OcWorkspace workspace;
  const OcPoint none = evaluate_lot(SamplingPlan(4), 3, workspace);
  EXPECT_EQ(none.decided_within, (std::array<int32_t, 4>{0, 0, 0, 0}));
  for (const OcPoint& p : evaluate_single_plan(50, {12, 1}, std::vector<int32_t>{0, 7, 50})) {
    EXPECT_EQ(p.decided_within, (std::array<int32_t, 4>{12, 12, 12, 12}));
    EXPECT_EQ(p.p_beyond, 0.0);
  }
}

/// The walk of a lot to the plan's last sample size in doubles, with the
/// evaluation's draw and the same order of additions, stopping only where
/// every state is decided or has run down to 0.
OcPoint walk_to_the_end(const SamplingPlan& plan, int64_t k) {
  const int64_t N = plan.lot_size();
  const int32_t last = plan.last_sample_size();
  std::vector<double> from(static_cast<std::size_t>(k) + 3, 0.0), to = from;
  double* p = from.data() + 1;  // p[d] for d in -1..k + 1
  p[0] = 1.0;
  int64_t lo = 0, hi = 0;
  double accept = 0, reject = 0, accept_items = 0, reject_items = 0, outgoing = 0;
  for (int64_t size = 1; size <= last && lo <= hi; ++size) {
    double* q = to.data() + 1;
    std::fill(to.begin(), to.end(), 0.0);
    const int64_t new_lo = std::max(lo, size - (N - k)), new_hi = std::min(hi + 1, k);
    draw_next_item(p, q, new_lo, new_hi, size, N - size + 1, N, k);
    std::swap(from, to);
    p = from.data() + 1;
    lo = new_lo;
    hi = new_hi;
    if (size < 2) continue;
    const PlanRow step = plan.row(static_cast<int32_t>(size));
    double accepted = 0, rejected = 0;
    const int64_t accept_hi = std::min(hi, step.accepts_through());
    for (int64_t d = lo; d <= accept_hi; ++d) {
      accepted += p[d];
      outgoing += p[d] * static_cast<double>(k - d);
    }
    const int64_t reject_lo = std::max(lo, step.rejects_from());
    for (int64_t d = reject_lo; d <= hi; ++d) rejected += p[d];
    accept += accepted;
    reject += rejected;
    accept_items += accepted * static_cast<double>(size);
    reject_items += rejected * static_cast<double>(size);
    for (int64_t d = lo; d <= accept_hi; ++d) p[d] = 0.0;
    for (int64_t d = reject_lo; d <= hi; ++d) p[d] = 0.0;
    lo = std::max(lo, accept_hi + 1);
    hi = std::min(hi, reject_lo - 1);
    while (lo <= hi && p[lo] == 0.0) ++lo;
    while (hi >= lo && p[hi] == 0.0) --hi;
  }
  LotOutcome outcome;
  outcome.k = static_cast<int32_t>(k);
  outcome.accept = accept;
  outcome.reject = reject;
  for (int64_t d = lo; d <= hi; ++d) outcome.undecided += p[d];
  outcome.decided_items = accept_items + reject_items;
  outcome.accept_items = accept_items;
  outcome.accept_outgoing = outgoing;
  return oc_point(outcome, N, last);
}

TEST(OcCurveTest, WalkEndedEarlyGivesTheBitsOfTheWholeWalk) {
  // A long closing plan (the classic design of 3000 items, 1 % / 5 %): lots
  // far from K1 and K2 leave tiny probabilities open for thousands of
  // sample sizes, which the walk no longer carries once they cannot change
  // a bit; every figure must still be the whole walk's, bit for bit.
  const PlanDesign design = design_classic_plan(plan_parameters(3000, 30, 150, 0.95, 0.90));
  ASSERT_EQ(design.end, DesignEnd::kComplete);
  const SamplingPlan& plan = design.plan;
  ASSERT_GT(plan.last_sample_size(), 1000);
  OcWorkspace workspace;
  for (int32_t k = 0; k <= plan.lot_size(); k += 7) {
    SCOPED_TRACE(k);
    const OcPoint got = evaluate_lot(plan, k, workspace);
    const OcPoint want = walk_to_the_end(plan, k);
    EXPECT_EQ(got.p_accept, want.p_accept);
    EXPECT_EQ(got.p_reject, want.p_reject);
    EXPECT_EQ(got.p_undecided, want.p_undecided);
    EXPECT_EQ(got.asn, want.asn);
    EXPECT_EQ(got.aoq, want.aoq);
    EXPECT_EQ(got.ati, want.ati);
  }
}

/// Every figure of `got` holds the bits of `want`'s.
void expect_same_bits(const OcPoint& got, const OcPoint& want) {
  auto bits = [](double x) { return std::bit_cast<uint64_t>(x); };
  EXPECT_EQ(got.k, want.k);
  EXPECT_EQ(bits(got.p_accept), bits(want.p_accept));
  EXPECT_EQ(bits(got.p_reject), bits(want.p_reject));
  EXPECT_EQ(bits(got.p_undecided), bits(want.p_undecided));
  EXPECT_EQ(bits(got.asn), bits(want.asn));
  EXPECT_EQ(bits(got.aoq), bits(want.aoq));
  EXPECT_EQ(bits(got.ati), bits(want.ati));
  EXPECT_EQ(got.cut_at, want.cut_at);
  EXPECT_EQ(bits(got.cut_mass), bits(want.cut_mass));
  EXPECT_EQ(got.decided_within, want.decided_within);
  EXPECT_EQ(bits(got.p_beyond), bits(want.p_beyond));
}

TEST(OcCurveTest, LotsWalkedSideBySideKeepTheBitsOfTheirOwnWalks) {
  // evaluate_oc() walks the lots of a lot size without shortcuts in groups
  // over the union of their windows; each lot must come out as its own walk
  // gives it, whatever lots share its group: random plans whose windows
  // meet k and N - k and whose numbers fall back, a long closing plan whose
  // walks settle, and an open plan whose far lots run down to 0.
  std::mt19937 rng(2024);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct Case {
    SamplingPlan plan;
    int32_t beyond_n;  ///< The sample size whose tail is watched.
    int32_t k_step;
  };
  std::vector<Case> cases;
  for (int trial = 0; trial < 40; ++trial) {
    const int N = pick(2, 300);
    const int last = pick(2, std::min(N, 150));
    cases.push_back({random_plan(N, last, trial % 2 == 0, rng), pick(0, last), 1});
  }
  cases.push_back({design_classic_plan(plan_parameters(3000, 30, 150, 0.95, 0.90)).plan, 60, 1});
  cases.push_back({long_run_plan(5000, 3000, false, rng), 200, 7});
  OcWorkspace workspace;
  LotGroupWorkspace group;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const SamplingPlan& plan = cases[c].plan;
    SCOPED_TRACE(::testing::Message() << "case " << c << ", N " << plan.lot_size() << ", last "
                                      << plan.last_sample_size());
    std::vector<int32_t> ks;
    for (int32_t k = 0; k <= plan.lot_size(); k += cases[c].k_step) ks.push_back(k);
    if (ks.back() != plan.lot_size()) ks.push_back(plan.lot_size());
    std::vector<OcPoint> alone;
    for (const int32_t k : ks) {
      alone.push_back(evaluate_lot(plan, k, workspace, kShortcutsAbove, cases[c].beyond_n));
    }
    const std::vector<OcPoint> grouped = evaluate_oc(plan, ks, 1, {}, cases[c].beyond_n);
    ASSERT_EQ(grouped.size(), ks.size());
    for (std::size_t i = 0; i < ks.size(); ++i) expect_same_bits(grouped[i], alone[i]);
    // Groups of every size, of lots far apart.
    std::vector<std::size_t> order(ks.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<OcPoint> points(kGroupLots);
    for (std::size_t first = 0, size = 1; first < order.size();
         first += size, size = size % kGroupLots + 1) {
      std::vector<int32_t> members;
      for (std::size_t i = first; i < std::min(order.size(), first + size); ++i) {
        members.push_back(ks[order[i]]);
      }
      evaluate_lot_group(plan, members, cases[c].beyond_n, group, points.data());
      for (std::size_t i = 0; i < members.size(); ++i) {
        expect_same_bits(points[i], alone[order[first + i]]);
      }
    }
  }
}

}  // namespace
}  // namespace kestor
