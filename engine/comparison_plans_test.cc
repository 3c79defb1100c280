#include "engine/comparison_plans.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/corrections.h"
#include "engine/oc_curve.h"

namespace kestor {
namespace {

// Independent computations in exact integers and rationals. Wald's lines
// come from long double logarithms; everything after them is exact.

LotParameters lot(int N, int K1, int K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

mpz_class binomial(long n, long r) {
  mpz_class b;
  if (r < 0 || r > n) return 0;
  mpz_bin_uiui(b.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(r));
  return b;
}

/// P(X <= c) and E[(k - X); X <= c] for X ~ h(.; n, k, N), exactly.
struct ExactTail {
  mpq_class cdf;
  mpq_class outgoing;
};
ExactTail exact_tail(long c, long n, long k, long N) {
  mpz_class accepted = 0, left = 0;
  for (long x = 0; x <= std::min(c, n); ++x) {
    const mpz_class ways = binomial(k, x) * binomial(N - k, n - x);
    accepted += ways;
    left += ways * (k - x);
  }
  const mpz_class all = binomial(N, n);
  ExactTail t{mpq_class(accepted, all), mpq_class(left, all)};
  t.cdf.canonicalize();
  t.outgoing.canonicalize();
  return t;
}

/// The smallest n, then the smallest c, with P(accept | K1) >= 1-alpha and
/// P(accept | K2) <= beta, the two levels taken as the exact values of their
/// doubles; every n from 1 tried.
SinglePlan exact_single_by_scan(const LotParameters& p) {
  const mpq_class target(p.one_minus_alpha), beta(p.beta);
  for (long n = 1; n <= p.N; ++n) {
    for (long c = 0; c <= n; ++c) {
      if (exact_tail(c, n, p.K1, p.N).cdf < target) continue;
      if (exact_tail(c, n, p.K2, p.N).cdf <= beta)
        return {static_cast<int32_t>(n), static_cast<int32_t>(c)};
      break;  // a larger c only accepts more at K2
    }
  }
  return {0, 0};
}

/// The table's figures of one plan, from its exact points.
struct Figures {
  double asn_k1, asn_k2, max_asn, alpha, beta, aoql, ati_k1;
  int max_asn_k, aoql_k;
};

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

TEST(ComparisonPlansTest, SinglePlanIsTheSmallestThatMeetsBothRisksExactly) {
  struct Case {
    int N, K1, K2;
    double accept, reject;
  };
  const Case cases[] = {
      {100, 2, 10, 0.95, 0.90},
      {1000, 10, 50, 0.90, 0.90},
      {1000, 10, 50, 0.95, 0.90},
      // Ties with the bound: P(accept | K1) = 1/2 at N = 2, P(accept | K2) = 1/20
      // at N = 100 beside beta = 1 - 0.95.
      {200, 5, 30, 0.99, 0.95},
      {50, 3, 20, 0.5, 0.5},
      {100, 1, 95, 0.95, 0.95},
      {2, 1, 2, 0.95, 0.9},
      {60, 20, 40, 1.0, 1.0},
      {2, 1, 2, 0.5, 0.9},
      {1000, 900, 999, 0.95, 0.90},
  };
  for (const Case& c : cases) {
    const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
    SCOPED_TRACE(testing::Message()
                 << c.N << " " << c.K1 << " " << c.K2 << " " << c.accept << " " << c.reject);
    const SinglePlan want = exact_single_by_scan(p);
    const SinglePlan got = exact_single_plan(p);
    EXPECT_EQ(got.n, want.n);
    EXPECT_EQ(got.c, want.c);
    // Its OC, exactly, at every k.
    const std::vector<OcPoint> points = evaluate_single_plan(p.N, got);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(p.N) + 1);
    for (int k = 0; k <= p.N; ++k) {
      const ExactTail t = exact_tail(got.c, got.n, k, p.N);
      const double accept = t.cdf.get_d();
      EXPECT_NEAR(points[k].p_accept, accept, 1e-13) << k;
      EXPECT_NEAR(points[k].p_reject, 1 - accept, 1e-13) << k;
      EXPECT_EQ(points[k].asn, got.n);
      EXPECT_NEAR(points[k].aoq, mpq_class(t.outgoing / p.N).get_d(), 1e-13) << k;
      EXPECT_NEAR(points[k].ati, mpq_class(got.n * t.cdf + p.N * (1 - t.cdf)).get_d(), 1e-12 * p.N)
          << k;
    }
    const std::vector<int32_t> ks = {p.N, p.K2, 0};
    const std::vector<OcPoint> chosen = evaluate_single_plan(p.N, got, ks);
    ASSERT_EQ(chosen.size(), ks.size());
    for (std::size_t i = 0; i < ks.size(); ++i) {
      EXPECT_EQ(chosen[i].p_accept, points[ks[i]].p_accept);
      EXPECT_EQ(chosen[i].aoq, points[ks[i]].aoq);
    }
    // The same plan through the forward recursion gives the same figures.
    if (got.n >= 2) {
      const std::vector<OcPoint> recursion = evaluate_oc(single_sampling_plan(p.N, got));
      for (int k = 0; k <= p.N; ++k) {
        EXPECT_NEAR(recursion[k].p_accept, points[k].p_accept, 1e-12) << k;
        EXPECT_NEAR(recursion[k].asn, points[k].asn, 1e-9) << k;
        EXPECT_NEAR(recursion[k].aoq, points[k].aoq, 1e-12) << k;
      }
    }
  }
}

TEST(ComparisonPlansTest, WaldPlanEvaluatesExactlyOnTheFiniteLot) {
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

TEST(ComparisonPlansTest, WaldNumbersOfTheTextbookExample) {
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

TEST(ComparisonPlansTest, WaldPlanIsUndefinedWhereAQuantityIsInfinite) {
  EXPECT_EQ(wald_lines(lot(40, 10, 40, 0.95, 0.90)).undefined, WaldUndefined::kHighIsLot);
  EXPECT_EQ(wald_lines(lot(40, 10, 20, 1.0, 0.90)).undefined, WaldUndefined::kAlphaZero);
  EXPECT_EQ(wald_lines(lot(40, 10, 20, 0.95, 1.0)).undefined, WaldUndefined::kBetaZero);
  EXPECT_EQ(wald_lines(lot(40, 10, 20, 0.95, 0.90)).undefined, WaldUndefined::kNone);
}

TEST(ComparisonPlansTest, SinglePlanOfAMillionItemsIsQuickAndMeetsBothRisksExactly) {
  struct Case {
    int N, K1, K2;
  };
  for (const Case c :
       {Case{1000000, 10000, 12000}, Case{1000000, 490000, 500000}, Case{1000000, 3, 40}}) {
    const LotParameters p = lot(c.N, c.K1, c.K2, 0.95, 0.90);
    SCOPED_TRACE(c.K1);
    const auto start = std::chrono::steady_clock::now();
    const SinglePlan got = exact_single_plan(p);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);  // a loose bound for a loaded machine; it takes well under one
    // Exactly: (n, c) meets both risks, c - 1 misses the one at K1, and at
    // n - 1 the smallest c that meets the risk at K1 misses the one at K2.
    // Binomials of a million items are big but few here.
    if (got.n > 20000) continue;
    EXPECT_GE(exact_tail(got.c, got.n, p.K1, p.N).cdf, mpq_class(p.one_minus_alpha));
    EXPECT_LE(exact_tail(got.c, got.n, p.K2, p.N).cdf, mpq_class(p.beta));
    if (got.c > 0) {
      EXPECT_LT(exact_tail(got.c - 1, got.n, p.K1, p.N).cdf, mpq_class(p.one_minus_alpha));
    }
    long c_below = 0;
    while (exact_tail(c_below, got.n - 1, p.K1, p.N).cdf < mpq_class(p.one_minus_alpha)) ++c_below;
    EXPECT_GT(exact_tail(c_below, got.n - 1, p.K2, p.N).cdf, mpq_class(p.beta));
  }
}

TEST(ComparisonPlansTest, HypergeometricProbabilitiesKeepTheirDigitsAtLargeLots) {
  struct Case {
    long x, n, k, N;
  };
  for (const Case c : {Case{3, 10, 20, 100}, Case{50, 1000, 5000, 100000},
                       Case{0, 500, 30, 1000000}, Case{200, 4000, 50000, 1000000}}) {
    const mpq_class want(binomial(c.k, c.x) * binomial(c.N - c.k, c.n - c.x), binomial(c.N, c.n));
    const double got = hypergeometric_pmf(c.x, c.n, c.k, c.N);
    EXPECT_NEAR(got / mpq_class(want).get_d(), 1.0, 1e-12) << c.x << " " << c.n;
  }
}

}  // namespace
}  // namespace kestor
