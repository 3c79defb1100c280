#include "engine/wald_plan.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/corrections.h"
#include "engine/oc_curve.h"

namespace kestor {
namespace {

// Wald's lines come from long double logarithms; everything after them is
// exact, in GMP integers and rationals.

LotParameters lot(int N, int K1, int K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}, LeastLowNumber::kZero).params;
}

/// Exact figures of one lot of Wald's plan by the forward recursion over
/// (n, d), judged from sample size 2 to N, in integers: a state's weight is
/// its number of ordered draws, and everything is summed over the common
/// denominator N! of full orderings of the lot.
struct ExactPoint {
  mpq_class accept, reject, undecided, asn, aoq, ati;
};
ExactPoint exact_wald_point(long double s, long double h1, long double h2, long N, long k) {
  std::vector<mpz_class> tail_factorial(N + 1);  // (N - n)! at index n
  tail_factorial[N] = 1;
  for (long n = N - 1; n >= 0; --n) tail_factorial[n] = tail_factorial[n + 1] * (N - n);
  std::vector<mpz_class> weight(N + 2);
  weight[0] = 1;
  mpz_class accept = 0, reject = 0, accept_items = 0, reject_items = 0, outgoing = 0;
  long lo = 0, hi = 0;  // the open counts
  long last_n = 0;
  for (long n = 1; n <= N && lo <= hi; ++n) {
    std::vector<mpz_class> next(N + 2);
    for (long d = lo; d <= hi; ++d) {
      if (weight[d] == 0) continue;
      next[d] += weight[d] * (N - k - (n - 1 - d));  // a conforming item
      next[d + 1] += weight[d] * (k - d);            // a nonconforming one
    }
    weight.swap(next);
    ++hi;
    last_n = n;
    if (n < 2) continue;
    const long double a = floorl(s * n - h1);
    const long double r = ceill(s * n + h2);
    long new_lo = hi + 1, new_hi = lo - 1;
    for (long d = lo; d <= hi; ++d) {
      const mpz_class full = weight[d] * tail_factorial[n];
      if (d <= a) {
        accept += full;
        accept_items += full * n;
        outgoing += full * (k - d);
        weight[d] = 0;
      } else if (d >= r) {
        reject += full;
        reject_items += full * n;
        weight[d] = 0;
      } else if (weight[d] != 0) {
        new_lo = std::min(new_lo, d);
        new_hi = std::max(new_hi, d);
      }
    }
    lo = new_lo;
    hi = new_hi;
  }
  mpz_class undecided = 0;
  for (long d = lo; d <= hi; ++d) undecided += weight[d] * tail_factorial[last_n];
  const mpz_class all = tail_factorial[0];
  ExactPoint p;
  p.accept = mpq_class(accept, all);
  p.reject = mpq_class(reject, all);
  p.undecided = mpq_class(undecided, all);
  p.asn = mpq_class(accept_items + reject_items + undecided * last_n, all);
  p.aoq = mpq_class(outgoing, all * N);
  p.ati = mpq_class(accept_items + (reject + undecided) * N, all);
  for (mpq_class* q : {&p.accept, &p.reject, &p.undecided, &p.asn, &p.aoq, &p.ati}) {
    q->canonicalize();
  }
  return p;
}

/// Largest value over k = 0..k_end at the smallest k that has it.
template <typename Value>
std::pair<double, int> largest(int k_end, Value value) {
  std::pair<double, int> best{-1.0, 0};
  for (int k = 0; k <= k_end; ++k) {
    const double v = value(k);
    if (v > best.first * (1 + 1e-10)) best = {v, k};
  }
  return best;
}

TEST(WaldPlanTest, WaldPlanEvaluatesExactlyOnTheFiniteLot) {
  struct Case {
    int N, K1, K2;
    double accept, reject;
    int k_end;  // the exact figures are worked out for k = 0..k_end
  };
  const Case cases[] = {
      {100, 2, 10, 0.95, 0.90, 100},
      {1000, 10, 50, 0.90, 0.90, 160},
      {60, 5, 20, 0.99, 0.95, 60},
      {40, 10, 11, 0.95, 0.90, 40},  // close hypotheses: lots stay open to N
  };
  for (const Case& c : cases) {
    const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
    SCOPED_TRACE(c.N);
    // The textbook lines, independently.
    const long double p1 = static_cast<long double>(c.K1) / c.N,
                      p2 = static_cast<long double>(c.K2) / c.N;
    const long double g1 = logl(p2 / p1), g2 = logl((1 - p1) / (1 - p2)), G = g1 + g2;
    const long double h1 = logl(static_cast<long double>(p.one_minus_alpha) / p.beta) / G;
    const long double h2 = logl(static_cast<long double>(p.one_minus_beta) / p.alpha) / G;
    const long double s = g2 / G;
    const WaldLines lines = wald_lines(p);
    ASSERT_EQ(lines.undefined, WaldUndefined::kNone);
    EXPECT_NEAR(lines.h1, static_cast<double>(h1), 1e-12);
    EXPECT_NEAR(lines.h2, static_cast<double>(h2), 1e-12);
    EXPECT_NEAR(lines.s, static_cast<double>(s), 1e-14);

    const std::vector<OcPoint> got = evaluate_wald_plan(lines, p.N);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(p.N) + 1);
    std::vector<ExactPoint> want;
    for (int k = 0; k <= c.k_end; ++k) want.push_back(exact_wald_point(s, h1, h2, c.N, k));
    for (int k = 0; k <= c.k_end; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(got[k].p_accept, want[k].accept.get_d(), 1e-12);
      EXPECT_NEAR(got[k].p_reject, want[k].reject.get_d(), 1e-12);
      EXPECT_NEAR(got[k].p_undecided, want[k].undecided.get_d(), 1e-12);
      EXPECT_NEAR(got[k].asn, want[k].asn.get_d(), 1e-11 * c.N);
      EXPECT_NEAR(got[k].aoq, want[k].aoq.get_d(), 1e-12);
      EXPECT_NEAR(got[k].ati, want[k].ati.get_d(), 1e-11 * c.N);
    }
    // A chosen list of k gives the same points.
    const std::vector<int32_t> ks = {0, p.K1, p.K2, p.N};
    const std::vector<OcPoint> chosen = evaluate_wald_plan(lines, p.N, ks);
    ASSERT_EQ(chosen.size(), ks.size());
    for (std::size_t i = 0; i < ks.size(); ++i) {
      EXPECT_EQ(chosen[i].p_accept, got[ks[i]].p_accept);
      EXPECT_EQ(chosen[i].asn, got[ks[i]].asn);
    }
    // The table's figures: the largest ASN and the AOQL lie well inside
    // 0..k_end, where the exact curve is known.
    const auto [max_asn, max_asn_k] = largest(c.k_end, [&](int k) { return want[k].asn.get_d(); });
    const auto [aoql, aoql_k] = largest(c.k_end, [&](int k) { return want[k].aoq.get_d(); });
    const auto [got_asn, got_asn_k] = largest(p.N, [&](int k) { return got[k].asn; });
    const auto [got_aoql, got_aoql_k] = largest(p.N, [&](int k) { return got[k].aoq; });
    EXPECT_NEAR(got_asn, max_asn, 1e-11 * c.N);
    EXPECT_EQ(got_asn_k, max_asn_k);
    EXPECT_NEAR(got_aoql, aoql, 1e-12);
    EXPECT_EQ(got_aoql_k, aoql_k);
  }
}

TEST(WaldPlanTest, WaldNumbersOfTheTextbookExample) {
  // 100/2/10 at 0.95/0.90: p1 = 0.02, p2 = 0.1, g1 = ln 5, g2 = ln(0.98/0.9).
  const WaldLines w = wald_lines(lot(100, 2, 10, 0.95, 0.90));
  const double G = std::log(5.0) + std::log(0.98 / 0.9);
  EXPECT_NEAR(w.h1, std::log(0.95 / 0.1) / G, 1e-14);
  EXPECT_NEAR(w.h2, std::log(0.9 / 0.05) / G, 1e-14);
  EXPECT_NEAR(w.s, std::log(0.98 / 0.9) / G, 1e-15);
  const SamplingPlan plan = wald_plan(w, 100, 100);
  // floor(0.0502526 n - 1.32851) first reaches 0 at n = 27; ceil(0.0502526 n
  // + 1.70564) is 2 up to n = 5, then 3.
  EXPECT_FALSE(plan.row(26).acceptance.has_value());
  EXPECT_EQ(plan.row(27).acceptance, 0);
  EXPECT_EQ(plan.row(2).rejection, 2);
  EXPECT_EQ(plan.row(5).rejection, 2);
  EXPECT_EQ(plan.row(6).rejection, 3);
  EXPECT_FALSE(wald_decides_at_first_item(w));
}

TEST(WaldPlanTest, WaldPlanIsUndefinedWhereAQuantityIsInfinite) {
  EXPECT_EQ(wald_lines(lot(40, 10, 40, 0.95, 0.90)).undefined, WaldUndefined::kHighIsLot);
  EXPECT_EQ(wald_lines(lot(40, 10, 20, 1.0, 0.90)).undefined, WaldUndefined::kAlphaZero);
  EXPECT_EQ(wald_lines(lot(40, 10, 20, 0.95, 1.0)).undefined, WaldUndefined::kBetaZero);
  EXPECT_EQ(wald_lines(lot(40, 10, 20, 0.95, 0.90)).undefined, WaldUndefined::kNone);
  // With p1 = 0 alpha never enters: 1-alpha = 1 leaves the plan defined.
  EXPECT_EQ(wald_lines(lot(40, 0, 20, 1.0, 0.90)).undefined, WaldUndefined::kNone);
  EXPECT_EQ(wald_lines(lot(40, 0, 20, 0.95, 1.0)).undefined, WaldUndefined::kBetaZero);
  EXPECT_EQ(wald_lines(lot(40, 0, 40, 0.95, 0.90)).undefined, WaldUndefined::kHighIsLot);
}

// p1 = 0: the binomial ratio is infinite at the first nonconforming item and
// (1 - p2)^n before it, so every count of 1 or more rejects and a count of
// 0 accepts from the first n with (1 - p2)^n <= beta / (1 - alpha): for
// 100/0/10 at 0.95/0.90, 0.9^n <= 0.1/0.95 first at n = 22 (0.9^21 =
// 0.1094, 0.9^22 = 0.0985); at 1-alpha = 1, 0.9^n <= 0.1 first at n = 22.
TEST(WaldPlanTest, ZeroLowShareRejectsAtTheFirstNonconformingItem) {
  for (const double accept : {0.95, 1.0}) {
    const WaldLines w = wald_lines(lot(100, 0, 10, accept, 0.90));
    ASSERT_EQ(w.undefined, WaldUndefined::kNone);
    EXPECT_TRUE(w.zero_low());
    EXPECT_NEAR(w.h1, std::log(accept / 0.1) / -std::log(0.9), 1e-12);
    EXPECT_TRUE(wald_decides_at_first_item(w));
    const SamplingPlan plan = wald_plan(w, 100, 100);
    for (int32_t n = 2; n <= 100; ++n) {
      EXPECT_EQ(plan.row(n).rejection, 1) << n;
      EXPECT_EQ(plan.row(n).acceptance.has_value(), n >= 22) << n;
      if (n >= 22) {
        EXPECT_EQ(plan.row(n).acceptance, 0) << n;
      }
    }
  }
}

}  // namespace
}  // namespace kestor
