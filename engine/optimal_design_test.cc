#include "engine/optimal_design.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/corrections.h"
#include "engine/plan_enumeration_test_support.h"
#include "engine/single_plan.h"

namespace kestor {
namespace {

using testing::Counts;
using testing::Enumeration;
using testing::exact_counts;
using testing::factorial;
using testing::least_j;
using testing::risk_limit;

LotParameters lot(int32_t N, int32_t K1, int32_t K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

/// The least of J + l1 alpha + l2 beta over the plans of the enumeration.
double least_lagrange(const LotParameters& p, int M, Multipliers m) {
  const double all = static_cast<double>(factorial(p.N));
  auto value = [&](const Enumeration::Totals& t, double open) {
    return (0.5 * static_cast<double>(t.k1.items + t.k2.items) + 0.5 * open +
            m.l1 * static_cast<double>(t.k1.reject) + m.l2 * static_cast<double>(t.k2.accept)) /
           all;
  };
  double best = std::numeric_limits<double>::infinity();
  Enumeration(p, M).walk(
      [&](const Enumeration::Totals& t) { best = std::min(best, value(t, 0.0)); },
      [&](const Enumeration::Totals& t, int64_t open1, int64_t open2) {
        return value(t, static_cast<double>(open1 + open2)) >= best * (1.0 + 1e-12);
      });
  return best;
}

struct TinyLot {
  int N, K1, K2;
  double accept, reject;  // 1 - alpha, 1 - beta
};
constexpr TinyLot kTinyLots[] = {
    {6, 1, 3, 0.9, 0.8},  {6, 1, 4, 0.8, 0.8},   {7, 1, 3, 0.8, 0.7},  {7, 1, 4, 0.9, 0.8},
    {8, 1, 3, 0.8, 0.8},  {8, 1, 4, 0.9, 0.9},   {8, 2, 5, 0.8, 0.7},  {8, 2, 6, 0.9, 0.8},
    {8, 1, 2, 0.6, 0.6},  {8, 2, 4, 0.7, 0.6},   {8, 3, 6, 0.9, 0.9},  {8, 1, 5, 0.95, 0.95},
    {10, 1, 4, 0.9, 0.8}, {10, 2, 5, 0.8, 0.8},  {10, 1, 3, 0.7, 0.7}, {12, 2, 6, 0.9, 0.8},
    {12, 1, 4, 0.8, 0.8}, {12, 3, 8, 0.95, 0.9},
};

// The pass's minimum is the least of J + l1 alpha + l2 beta over every plan
// of the plan type, which the enumeration finds by brute force: this checks
// the recursion and that the band shuts out no state that should go on.
TEST(OptimalDesignTest, LagrangeMinimumIsTheLeastOverEveryPlan) {
  const Multipliers prices[] = {{0.5, 0.5}, {3.0, 2.0}, {10.0, 4.0}, {2.0, 25.0}, {40.0, 40.0}};
  for (const TinyLot& t : kTinyLots) {
    const LotParameters p = lot(t.N, t.K1, t.K2, t.accept, t.reject);
    for (const int M : {t.N, t.N - 2}) {
      for (const Multipliers m : prices) {
        SCOPED_TRACE(::testing::Message() << t.N << " " << t.K1 << " " << t.K2 << " M=" << M
                                          << " l=" << m.l1 << "," << m.l2);
        const LagrangeMinimum got = lagrange_minimum(p, M, m);
        EXPECT_NEAR(got.plan_type, least_lagrange(p, M, m), 1e-12);
        EXPECT_LE(got.any_plan, got.plan_type);
      }
    }
  }
}

// Every tiny lot against the least J of the enumeration: the certificate is
// never above it, the design meets both risks exactly and is never below it.
TEST(OptimalDesignTest, TinyLotsAgainstEveryPlan) {
  double worst_gap = 0.0;
  const TinyLot* worst = nullptr;
  int found = 0, least_met = 0;
  for (const TinyLot& t : kTinyLots) {
    const LotParameters p = lot(t.N, t.K1, t.K2, t.accept, t.reject);
    for (const int M : {t.N, t.N - 2}) {
      SCOPED_TRACE(::testing::Message() << t.N << " " << t.K1 << " " << t.K2 << " " << t.accept
                                        << " " << t.reject << " M=" << M);
      const mpq_class least = least_j(p, M);
      const OptimalDesign design = design_optimal_plan(p, M);
      const JBound bound = lower_bound_J(p, M);
      if (least < 0) {
        EXPECT_NE(design.end, OptimalEnd::kFound);
        continue;
      }
      EXPECT_LE(design.bound_j, least.get_d() + 1e-12);
      EXPECT_LE(bound.j, least.get_d() + 1e-12);
      ASSERT_EQ(design.end, OptimalEnd::kFound);
      ++found;
      const SamplingPlan& plan = design.design.plan;
      EXPECT_TRUE(plan.complete());
      EXPECT_LE(plan.last_sample_size(), M);
      const Counts one = exact_counts(plan, p.K1), two = exact_counts(plan, p.K2);
      EXPECT_LE(one.reject, risk_limit(p.one_minus_alpha, p.N));
      EXPECT_LE(two.accept, risk_limit(p.one_minus_beta, p.N));
      const mpq_class j(one.items + two.items, 2 * factorial(p.N));
      EXPECT_NEAR(design.j, j.get_d(), 1e-12);
      EXPECT_GE(j, least);
      const double gap = mpq_class(j / least - 1).get_d();
      if (j == least) ++least_met;
      if (gap > worst_gap) {
        worst_gap = gap;
        worst = &t;
      }
    }
  }
  std::printf(
      "tiny lots with a plan: %d; the design meets the least J on %d, at most %.2f %% above", found,
      least_met, 100.0 * worst_gap);
  if (worst)
    std::printf(" (%d %d %d %.2f %.2f)", worst->N, worst->K1, worst->K2, worst->accept,
                worst->reject);
  std::printf("\n");
  EXPECT_GT(found, 10);
}

/// P(reject | k) and E[n | k] of a plan in exact rationals.
struct ExactRisk {
  mpq_class reject, accept, asn;
};
ExactRisk exact_risk(const SamplingPlan& plan, int64_t k) {
  const int64_t N = plan.lot_size();
  std::vector<mpq_class> open(1, mpq_class(1));
  int64_t lo = 0;
  ExactRisk r;
  for (int64_t n = 0; n < plan.last_sample_size(); ++n) {
    std::vector<mpq_class> next(open.size() + 1);
    for (std::size_t i = 0; i < open.size(); ++i) {
      const int64_t d = lo + static_cast<int64_t>(i);
      if (open[i] == 0) continue;
      if (k - d > 0) next[i + 1] += open[i] * mpq_class(k - d, N - n);
      if (N - n - (k - d) > 0) next[i] += open[i] * mpq_class(N - n - (k - d), N - n);
    }
    open = std::move(next);
    const int64_t size = n + 1;
    if (size < 2) continue;
    const PlanRow row = plan.row(static_cast<int32_t>(size));
    for (std::size_t i = 0; i < open.size(); ++i) {
      const Decision decision = row.decision(lo + static_cast<int64_t>(i));
      if (decision == Decision::kContinue) continue;
      (decision == Decision::kAccept ? r.accept : r.reject) += open[i];
      r.asn += open[i] * size;
      open[i] = 0;
    }
    while (open.size() > 1 && open.front() == 0) open.erase(open.begin()), ++lo;
  }
  for (const mpq_class& m : open) EXPECT_EQ(m, 0) << "a lot is left undecided";
  return r;
}

// The reference figures are the prototype's of the method note (0.95 / 0.90,
// J rounded to two places): its J at the given M (the design must do no
// worse) and its bound over all plans (the certificate must reach it).
struct Reference {
  int N, K1, K2;
  double m_over_single;  // M in single plans' n
  double j;              // the prototype's J at that M, 0 if not given
  double bound;          // its bound over all plans, 0 if not given
};
constexpr Reference kReferences[] = {
    {1000, 10, 50, 4.0, 63.88, 63.69},
    {5000, 50, 250, 4.0, 68.80, 68.56},
    {100, 2, 10, 4.0, 0.0, 23.48},
    {500, 5, 25, 4.0, 0.0, 58.64},
    {10000, 100, 500, 1.0, 81.55, 0.0},
    {10000, 100, 500, 1.25, 73.02, 0.0},
    {10000, 100, 500, 2.0, 69.82, 0.0},
    {10000, 100, 500, 3.0, 69.62, 0.0},
    {1000000, 10000, 50000, 4.0, 70.45, 69.92},
};

TEST(OptimalDesignTest, ReachesThePrototypesFigures) {
  for (const Reference& r : kReferences) {
    const LotParameters p = lot(r.N, r.K1, r.K2, 0.95, 0.90);
    const int32_t single = exact_single_plan(p).n;
    const auto M = static_cast<int32_t>(std::min<double>(r.N, r.m_over_single * single));
    SCOPED_TRACE(::testing::Message() << r.N << " " << r.K1 << " " << r.K2 << " M=" << M);
    const OptimalDesign design = design_optimal_plan(p, M);
    ASSERT_EQ(design.end, OptimalEnd::kFound);
    const SamplingPlan& plan = design.design.plan;
    EXPECT_TRUE(plan.complete());
    EXPECT_LE(plan.last_sample_size(), M);
    if (r.j > 0.0) {
      EXPECT_LE(design.j, r.j + 0.005);
    }
    const JBound within = lower_bound_J(p, M, design.multipliers);
    EXPECT_LE(within.j, design.j);
    EXPECT_LE(design.bound_j, design.j);
    const JBound all = lower_bound_J(p, r.N, design.multipliers);
    EXPECT_LE(all.j, within.j + 1e-9);
    if (r.bound > 0.0) {
      EXPECT_NEAR(all.j, r.bound, 0.005);
    }
    // The passes for all plans stop long before the lot's end.
    EXPECT_LE(all.horizon, std::max(64, 12 * single));
    if (r.N <= 10000) {
      const ExactRisk one = exact_risk(plan, p.K1), two = exact_risk(plan, p.K2);
      EXPECT_LE(one.reject, testing::asked_risk(p.one_minus_alpha));
      EXPECT_LE(two.accept, testing::asked_risk(p.one_minus_beta));
      EXPECT_NEAR(mpq_class((one.asn + two.asn) / 2).get_d(), design.j, 1e-9);
    }
  }
}

TEST(OptimalDesignTest, KeptStatesChangeNoBitOfTheBound) {
  // The passes of a search read the facts of the states they kept from the
  // passes before; each must be the one worked out anew, so that the bound,
  // where it is reached and how the search got there come out the same with
  // none kept, with the memory running out part way through a pass, and with
  // all kept. Lots with K1 = 0 and with counts no lot produces among them,
  // over every plan and within a few times the single plan's items, where
  // the passes stop at a horizon that grows.
  struct Case {
    int32_t N, K1, K2;
    double accept, reject;
  };
  const Case cases[] = {
      {200, 5, 50, 0.95, 0.90}, {1000, 10, 40, 0.95, 0.90},  {100, 0, 10, 0.95, 0.90},
      {60, 20, 40, 0.90, 0.90}, {3000, 30, 150, 0.95, 0.90},
  };
  auto bits = [](double x) { return std::bit_cast<uint64_t>(x); };
  for (const Case& c : cases) {
    const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
    const int32_t single = exact_single_plan(p).n;
    for (const int32_t M : {p.N, std::min(p.N, 3 * single)}) {
      SCOPED_TRACE(::testing::Message() << c.N << " " << c.K1 << " " << c.K2 << " M=" << M);
      // From the search's own start, whose first band is the widest, and
      // from a narrow one that the later passes widen count by count.
      for (const Multipliers start : {Multipliers{}, Multipliers{2.0, 2.0}}) {
        const JBound anew = lower_bound_J(p, M, start, 0);
        for (const std::size_t kept : {std::size_t{700}, kKeptStates}) {
          const JBound b = lower_bound_J(p, M, start, kept);
          EXPECT_EQ(bits(b.j), bits(anew.j));
          EXPECT_EQ(bits(b.multipliers.l1), bits(anew.multipliers.l1));
          EXPECT_EQ(bits(b.multipliers.l2), bits(anew.multipliers.l2));
          EXPECT_EQ(b.horizon, anew.horizon);
          EXPECT_EQ(b.passes, anew.passes);
        }
      }
    }
  }
}

// The row reading, on choices the backward pass could make and on ones that
// no plan row holds.
TEST(OptimalDesignTest, ReadsRowsAndRefusesRowsOutOfForm) {
  constexpr Choice A = Choice::kAccept, C = Choice::kGoOn, R = Choice::kReject, X = Choice::kNoLot;
  constexpr std::optional<int32_t> none;
  struct Case {
    int32_t first;
    std::vector<Choice> choices;
    bool in_form;
    std::optional<int32_t> acceptance, rejection;
  };
  const Case cases[] = {
      {0, {A, A, C, C, R}, true, 1, 4},  {2, {C, C, R}, true, none, 4},
      {0, {A, C, C}, true, 0, none},     {1, {C, C}, true, none, none},
      {0, {A, A, R}, true, 1, 2},        {3, {R, R}, true, 2, 3},
      {0, {R, R}, true, none, 0},        {0, {A, X, X, R}, true, 0, 1},
      {0, {X, A, C, X}, true, 1, none},  {0, {A, C, A}, false, none, none},
      {0, {C, R, C}, false, none, none}, {0, {R, A}, false, none, none},
      {0, {C, A, R}, false, none, none}, {0, {X, X}, false, none, none},
  };
  for (const Case& c : cases) {
    const std::optional<PlanRow> row = read_plan_row(9, c.first, c.choices);
    ASSERT_EQ(row.has_value(), c.in_form) << "first count " << c.first;
    if (!row) continue;
    EXPECT_EQ(row->n, 9);
    EXPECT_EQ(row->acceptance, c.acceptance);
    EXPECT_EQ(row->rejection, c.rejection);
  }
}

}  // namespace
}  // namespace kestor
