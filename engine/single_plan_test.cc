#include "engine/single_plan.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "engine/corrections.h"
#include "engine/hypergeometric_test_support.h"
#include "engine/oc_curve.h"
#include "text/exact_decimal.h"

namespace kestor {
namespace {

using exact::exact_tail;
using exact::ExactTail;

LotParameters lot(int N, int K1, int K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

/// The smallest n, then the smallest c, with P(accept | K1) >= target and
/// P(accept | K2) <= beta, exactly; every n from 1 tried.
SinglePlan exact_single_by_scan(const LotParameters& p, const mpq_class& target,
                                const mpq_class& beta) {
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

/// The same with the two levels taken as the exact values of their doubles.
SinglePlan exact_single_by_scan(const LotParameters& p) {
  return exact_single_by_scan(p, mpq_class(p.one_minus_alpha), mpq_class(p.beta));
}

/// The lot as the command line reads it, the two levels typed as `accept`
/// and `reject`.
LotParameters typed_lot(int N, int K1, int K2, const std::string& accept,
                        const std::string& reject) {
  RawParameters raw{N, K1, K2, std::stod(accept), std::stod(reject)};
  raw.exact_one_minus_alpha = read_exact_decimal(accept);
  raw.exact_one_minus_beta = read_exact_decimal(reject);
  return corrected_parameters(raw).params;
}

/// A level of two decimals as typed: "0.90" for 90.
std::string level_text(long hundredths) {
  return hundredths == 100 ? "1.00" : "0." + std::to_string(hundredths);
}

TEST(SinglePlanTest, SinglePlanIsTheSmallestThatMeetsBothRisksExactly) {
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
      // Meets at n = 1 and not at 2: the fit is not monotone in n.
      {10, 1, 8, 0.9, 0.8},
      // Thousands of sample sizes walked with their tails carried along.
      {3000, 1, 2, 0.95, 0.90},
      {2500, 40, 60, 0.99, 0.95},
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

// A tail that equals a level as typed meets it, where the double nearest the
// level lies just beside it: 1 - 0.80 is 0.19999999999999996 in doubles, and
// 0.90 is 0.90000000000000002. The ties are found by brute force over small
// lots: every tail P(accept | K1) of two decimals becomes the 1-alpha typed,
// every 1 - P(accept | K2) of two decimals the 1-beta typed, beside a few
// levels for the other risk. Each is checked against a scan of every n in
// exact rationals, and over a hundred of them have a plan that the doubles
// would change.
TEST(SinglePlanTest, SinglePlanMeetsALevelThatATailEqualsAsTyped) {
  struct Tie {
    int N, K1, K2;
    long accept, reject;  // in hundredths
  };
  std::vector<Tie> ties = {{6, 1, 3, 90, 80}, {100, 1, 15, 90, 80}};
  auto hundredths = [](const mpq_class& p) {
    const mpq_class scaled = p * 100;
    return scaled.get_den() == 1 && p >= mpq_class(1, 2) ? scaled.get_num().get_si() : -1L;
  };
  for (int N = 2; N <= 14; ++N) {
    for (int K1 = 1; K1 < N; ++K1) {
      for (int K2 = K1 + 1; K2 <= N; ++K2) {
        for (long n = 1; n <= N; ++n) {
          for (long c = 0; c < n; ++c) {
            if (const long a = hundredths(exact_tail(c, n, K1, N).cdf); a > 0) {
              for (const long r : {80L, 90L, 95L}) ties.push_back({N, K1, K2, a, r});
            }
            if (const long r = hundredths(1 - exact_tail(c, n, K2, N).cdf); r > 0) {
              for (const long a : {90L, 95L, 99L}) ties.push_back({N, K1, K2, a, r});
            }
          }
        }
      }
    }
  }
  std::sort(ties.begin(), ties.end(), [](const Tie& a, const Tie& b) {
    return std::tie(a.N, a.K1, a.K2, a.accept, a.reject) <
           std::tie(b.N, b.K1, b.K2, b.accept, b.reject);
  });
  ties.erase(std::unique(ties.begin(), ties.end(),
                         [](const Tie& a, const Tie& b) {
                           return std::tie(a.N, a.K1, a.K2, a.accept, a.reject) ==
                                  std::tie(b.N, b.K1, b.K2, b.accept, b.reject);
                         }),
             ties.end());
  int changed = 0;
  for (const Tie& t : ties) {
    const std::string accept = level_text(t.accept), reject = level_text(t.reject);
    const LotParameters p = typed_lot(t.N, t.K1, t.K2, accept, reject);
    const mpq_class target(t.accept, 100);
    const mpq_class beta = 1 - std::max(mpq_class(t.reject, 100), mpq_class(1, 2));
    const SinglePlan want = exact_single_by_scan(p, target, beta);
    const SinglePlan by_doubles = exact_single_by_scan(p);
    if (want.n != by_doubles.n || want.c != by_doubles.c) ++changed;
    SCOPED_TRACE(testing::Message()
                 << t.N << " " << t.K1 << " " << t.K2 << " " << accept << " " << reject);
    const SinglePlan got = exact_single_plan(p);
    EXPECT_EQ(got.n, want.n);
    EXPECT_EQ(got.c, want.c);
  }
  // The two lots above and over a hundred of the small ones.
  EXPECT_GE(changed, 100);

  // The two lots above, as the command line gives them.
  const SinglePlan six = exact_single_plan(typed_lot(6, 1, 3, "0.90", "0.80"));
  EXPECT_EQ(six.n, 4);  // P(accept | 3) = C(3, 1) C(3, 3) / C(6, 4) = 3/15
  EXPECT_EQ(six.c, 1);
  const SinglePlan hundred = exact_single_plan(typed_lot(100, 1, 15, "0.90", "0.80"));
  EXPECT_EQ(hundred.n, 10);  // P(accept | 1) = 90 / 100
  EXPECT_EQ(hundred.c, 0);
}

TEST(SinglePlanTest, SinglePlanOfAMillionItemsIsQuickAndMeetsBothRisksExactly) {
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

}  // namespace
}  // namespace kestor
