#include "engine/exact_search.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/factor_ledger.h"
#include "engine/plan_search.h"

namespace kestor {
namespace {

LotParameters lot(int32_t N, int32_t K1, int32_t K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

struct Levels {
  double one_minus_alpha, one_minus_beta;
};
constexpr Levels kLevels[] = {{0.5, 0.5}, {0.95, 0.90}, {0.99, 0.95}, {1.0, 0.9}, {0.8, 0.9}};

enum class Verdict { kAccept, kReject, kContinue };

/// The independent computation: each count's verdict from R(n, d) as an exact
/// rational of binomials, against A and B as the exact rationals the doubles
/// are, with the rules for counts impossible under a hypothesis.
class ExactVerdicts {
 public:
  explicit ExactVerdicts(const LotParameters& p)
      : N_(p.N), K1_(p.K1), K2_(p.K2), A_(p.reject_limit), B_(p.accept_limit) {}

  /// R(n, d). REQUIRES: both probabilities positive.
  mpq_class ratio(int64_t n, int64_t d) const {
    mpq_class r(binomial(K2_, d) * binomial(N_ - K2_, n - d),
                binomial(K1_, d) * binomial(N_ - K1_, n - d));
    r.canonicalize();
    return r;
  }

  Verdict verdict(int64_t n, int64_t d) const {
    const bool zero1 = d > K1_ || n - d > N_ - K1_;
    const bool zero2 = d > K2_ || n - d > N_ - K2_;
    if (zero1 && zero2) return d > K1_ ? Verdict::kReject : Verdict::kAccept;
    if (zero1) return Verdict::kReject;  // R = +infinity
    if (zero2) return Verdict::kAccept;  // R = 0
    const mpq_class r = ratio(n, d);
    if (r <= B_) return Verdict::kAccept;
    if (r > B_ && r >= A_) return Verdict::kReject;
    return Verdict::kContinue;
  }

  /// The numbers of sample size n from every count's verdict.
  PlanRow row(int64_t n) const {
    PlanRow row;
    row.n = static_cast<int32_t>(n);
    for (int64_t d = 0; d <= n; ++d) {
      const Verdict v = verdict(n, d);
      if (v == Verdict::kAccept) row.acceptance = static_cast<int32_t>(d);
      if (v == Verdict::kReject && !row.rejection) row.rejection = static_cast<int32_t>(d);
    }
    return row;
  }

 private:
  static mpz_class binomial(int64_t n, int64_t k) {
    mpz_class result;
    mpz_bin_uiui(result.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(k));
    return result;
  }

  int64_t N_, K1_, K2_;
  mpq_class A_, B_;
};

std::string describe(const LotParameters& p) {
  char text[160];
  std::snprintf(text, sizeof text, "N=%d K1=%d K2=%d 1-alpha=%.17g 1-beta=%.17g", p.N, p.K1,
                p.K2, p.one_minus_alpha, p.one_minus_beta);
  return text;
}

/// Checks a row by the counts around its numbers, which by the monotone
/// ratio settle every count: a(n) accepts and a(n) + 1 does not (0 does not
/// when there is no acceptance number); r(n) rejects and r(n) - 1 does not
/// (n does not when there is no rejection number).
void expect_boundaries(const ExactVerdicts& exact, const PlanRow& row) {
  const int64_t n = row.n;
  SCOPED_TRACE(n);
  if (row.acceptance) {
    EXPECT_EQ(exact.verdict(n, *row.acceptance), Verdict::kAccept);
    if (*row.acceptance < n) EXPECT_NE(exact.verdict(n, *row.acceptance + 1), Verdict::kAccept);
  } else {
    EXPECT_NE(exact.verdict(n, 0), Verdict::kAccept);
  }
  if (row.rejection) {
    EXPECT_EQ(exact.verdict(n, *row.rejection), Verdict::kReject);
    if (*row.rejection > 0) EXPECT_NE(exact.verdict(n, *row.rejection - 1), Verdict::kReject);
  } else {
    EXPECT_NE(exact.verdict(n, n), Verdict::kReject);
  }
}

/// A complete plan whose only closing row is its last, each row checked at
/// its boundary counts.
void expect_plan_at_boundaries(const LotParameters& p, const PlanDesign& design) {
  SCOPED_TRACE(describe(p));
  ASSERT_EQ(design.end, DesignEnd::kComplete);
  ASSERT_TRUE(design.plan.complete());
  ASSERT_LE(design.plan.last_sample_size(), p.N);
  const ExactVerdicts exact(p);
  PlanCursor cursor(design.plan);
  for (int32_t n = 2; n <= design.plan.last_sample_size(); ++n) {
    PlanRow row = cursor.at(n);
    row.n = n;
    if (n < design.plan.last_sample_size()) ASSERT_FALSE(row.closes()) << n;
    expect_boundaries(exact, row);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ExactSearchTest, EveryDecisionOfEverySmallLotIsTheExactRationalOne) {
  ExactSearchCounts counts;
  int plans = 0;
  for (const Levels& levels : kLevels) {
    for (int N = 2; N <= 40; ++N) {
      for (int K1 = 1; K1 < N; ++K1) {
        for (int K2 = K1 + 1; K2 <= N; ++K2) {
          const LotParameters p = lot(N, K1, K2, levels.one_minus_alpha, levels.one_minus_beta);
          const PlanDesign design = design_exact_plan(p, {}, &counts);
          const ExactVerdicts exact(p);
          ASSERT_EQ(design.end, DesignEnd::kComplete) << describe(p);
          for (int n = 2;; ++n) {
            ASSERT_LE(n, N) << describe(p);  // every plan closes by n = N
            const PlanRow expected = exact.row(n);
            ASSERT_EQ(design.plan.row(n), expected) << describe(p) << " n=" << n;
            if (expected.closes()) {
              ASSERT_EQ(design.plan.last_sample_size(), n) << describe(p);
              break;
            }
          }
          ++plans;
        }
      }
    }
  }
  EXPECT_EQ(plans, 5 * 10660);  // sum over N of N(N-1)/2
  std::printf("small lots: %d plans, %llu fast and %llu exact comparisons\n", plans,
              static_cast<unsigned long long>(counts.fast),
              static_cast<unsigned long long>(counts.exact));
}

TEST(ExactSearchTest, RandomLargeLotsAtEveryBoundaryCount) {
  std::mt19937_64 random(20261224);
  for (int trial = 0; trial < 60; ++trial) {
    // Lots up to 2^31 - 1, and lot fractions wide enough apart that the
    // plan stays short enough to check every sample size.
    const int32_t N = static_cast<int32_t>(
        std::exp(std::uniform_real_distribution<double>(std::log(1e3), std::log(2147483647.0))(
            random)));
    const double f1 = std::uniform_real_distribution<double>(0.0, 0.05)(random);
    const double f2 = f1 + std::uniform_real_distribution<double>(0.02, 0.5)(random);
    const Levels levels = kLevels[trial % 5];
    const LotParameters p = lot(N, static_cast<int32_t>(f1 * N), static_cast<int32_t>(f2 * N),
                                levels.one_minus_alpha, levels.one_minus_beta);
    const PlanDesign design = design_exact_plan(p);
    expect_plan_at_boundaries(p, design);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kestor
