#include "engine/log_ratio.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/corrections.h"
#include "engine/exact_search.h"

namespace kestor {
namespace {

LotParameters lot(int32_t N, int32_t K1, int32_t K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

mpz_class binomial(int64_t n, int64_t k) {
  mpz_class r;
  mpz_bin_uiui(r.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(k));
  return r;
}

/// ln of a positive rational from its numerator's and denominator's
/// mantissas and exponents: within a few units of 2^-53 of the exponents'
/// size.
double log_of(const mpz_class& num, const mpz_class& den) {
  long e1 = 0, e2 = 0;
  const double m1 = mpz_get_d_2exp(&e1, num.get_mpz_t());
  const double m2 = mpz_get_d_2exp(&e2, den.get_mpz_t());
  return std::log(m1 / m2) + static_cast<double>(e1 - e2) * std::log(2.0);
}

TEST(LogRatioTest, MatchesTheExactRatioWithinItsBound) {
  struct Lot {
    int32_t N, K1, K2;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const Lot& l : {Lot{100, 2, 10}, Lot{60, 5, 6}, Lot{300, 30, 45}, Lot{40, 1, 40},
                       Lot{30, 10, 29}, Lot{250, 3, 200}}) {
    SCOPED_TRACE(::testing::Message() << l.N << ", " << l.K1 << ", " << l.K2);
    LogRatio ratio(l.N, l.K1, l.K2);
    for (int64_t n = 0; n <= l.N; ++n) {
      for (int64_t d = 0; d <= n; ++d) {
        const int64_t m = n - d;
        const double got = ratio(n, d);
        if (d > l.K1) {
          ASSERT_EQ(got, kInf) << n << ", " << d;
        } else if (m > l.N - l.K2) {
          ASSERT_EQ(got, -kInf) << n << ", " << d;
        } else {
          const double want = log_of(binomial(l.K2, d) * binomial(l.N - l.K2, m),
                                     binomial(l.K1, d) * binomial(l.N - l.K1, m));
          // The reference's own error: its two exponents times 2^-52.
          const double slack = 0x1p-50 * (1 + std::fabs(want) + 2 * n * std::log2(l.N + 1.0));
          ASSERT_NEAR(got, want, ratio.error_bound(n, d) + slack) << n << ", " << d;
        }
      }
    }
  }
}

TEST(LogRatioTest, WaldLimitsGiveTheExactSearchPlan) {
  // The exact search settles R against A and B exactly; the test of limits
  // ln A and ln B on the computed ln R must give the same rows wherever no
  // ratio lies within its error bound of a limit, which holds on these lots.
  for (const LotParameters& p :
       {lot(100, 2, 10, 0.95, 0.90), lot(500, 5, 25, 0.95, 0.90), lot(1000, 10, 50, 0.95, 0.90),
        lot(5000, 50, 250, 0.95, 0.90), lot(100000, 1000, 5000, 0.95, 0.90),
        lot(40, 5, 6, 0.99, 0.95), lot(3000, 30, 45, 0.8, 0.9), lot(200, 1, 199, 0.9, 0.9)}) {
    SCOPED_TRACE(::testing::Message() << p.N << ", " << p.K1 << ", " << p.K2);
    LogRatio ratio(p.N, p.K1, p.K2);
    const SamplingPlan plan =
        sprt_plan(ratio, {std::log(p.reject_limit), std::log(p.accept_limit)}, p.N);
    EXPECT_TRUE(plan.complete());
    EXPECT_EQ(plan, design_exact_plan(p).plan);
  }
}

TEST(LogRatioTest, LargestLotHoldsOnlyTheCountsThePlanReaches) {
  constexpr int32_t N = 2147483647;
  constexpr int32_t K1 = N / 100;
  constexpr int32_t K2 = N / 20;
  constexpr int32_t last = 20000;
  const LogLimits limits{std::log(18.0), std::log(0.1 / 0.95)};
  LogRatio ratio(N, K1, K2);
  SprtRows rows(ratio, limits);
  PlanRow before;
  for (int32_t n = 2; n <= last; ++n) {
    const PlanRow row = rows.next();
    ASSERT_EQ(row.n, n);
    ASSERT_FALSE(row.closes());
    if (n > 2) {
      // Each number stays or rises by one; a new one starts at 0 or at n.
      if (before.acceptance) {
        ASSERT_TRUE(row.acceptance);
        ASSERT_LE(*row.acceptance - *before.acceptance, 1);
        ASSERT_GE(*row.acceptance, *before.acceptance);
      } else if (row.acceptance) {
        ASSERT_EQ(*row.acceptance, 0);
      }
      if (before.rejection) {
        ASSERT_TRUE(row.rejection);
        ASSERT_LE(*row.rejection - *before.rejection, 1);
        ASSERT_GE(*row.rejection, *before.rejection);
      } else if (row.rejection) {
        ASSERT_EQ(*row.rejection, n);
      }
    }
    // Every 5000th row's numbers against ln R from exact binomials.
    if (n % 5000 == 0) {
      ASSERT_TRUE(row.acceptance && row.rejection);
      auto exact_log = [&](int64_t d) {
        return log_of(binomial(K2, d) * binomial(N - K2, n - d),
                      binomial(K1, d) * binomial(N - K1, n - d));
      };
      EXPECT_LE(exact_log(*row.acceptance), limits.accept + 1e-9) << n;
      EXPECT_GT(exact_log(*row.acceptance + 1), limits.accept - 1e-9) << n;
      EXPECT_GE(exact_log(*row.rejection), limits.reject - 1e-9) << n;
      EXPECT_LT(exact_log(*row.rejection - 1), limits.reject + 1e-9) << n;
    }
    before = row;
  }
  // Terms of G up to the largest count judged, of H up to the largest m.
  EXPECT_LE(ratio.terms_held(), static_cast<std::size_t>(2 * last + 4));
}

}  // namespace
}  // namespace kestor
