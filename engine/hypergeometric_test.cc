#include "engine/hypergeometric.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/hypergeometric_test_support.h"
#include "text/exact_decimal.h"

namespace kestor {
namespace {

using exact::binomial;
using exact::exact_tail;

/// The sign of a - b.
int sign_of(const mpq_class& a, const mpq_class& b) {
  return cmp(a, b) > 0 ? 1 : cmp(a, b) < 0 ? -1 : 0;
}

TEST(HypergeometricTest, HypergeometricProbabilitiesKeepTheirDigitsAtLargeLots) {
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

TEST(HypergeometricTest, TailsAndTheirExactComparisonWithABound) {
  struct Case {
    long c, n, k, N;
  };
  // Tails of exactly 1/2, 3/4 and 5/8 (ties with their doubles), both sides
  // of the mode, the edges of the support and a lot of a hundred thousand.
  const Case cases[] = {{0, 1, 1, 2},     {0, 1, 1, 4},
                        {0, 1, 3, 8},     {2, 10, 20, 100},
                        {9, 40, 30, 100}, {0, 10, 95, 100},
                        {4, 10, 95, 100}, {5, 10, 95, 100},
                        {-1, 5, 2, 50},   {30, 200, 20000, 100000}};
  for (const Case& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.c << " " << t.n << " " << t.k << " " << t.N);
    const mpq_class want = exact_tail(t.c, t.n, t.k, t.N).cdf;
    const double cdf = hypergeometric_cdf(t.c, t.n, t.k, t.N);
    EXPECT_NEAR(cdf, want.get_d(), 1e-13);
    // The double nearest the tail, its neighbours, and bounds on either side.
    const double nearest = want.get_d();
    const std::vector<double> bounds = {nearest,
                                        std::nextafter(nearest, 0.0),
                                        std::nextafter(nearest, 2.0),
                                        nearest - 1e-6,
                                        nearest + 1e-6,
                                        0.0,
                                        1.0};
    for (const double bound : bounds) {
      SCOPED_TRACE(bound);
      const int sign = sign_of(want, mpq_class(bound));
      EXPECT_EQ(compare_hypergeometric_cdf(t.c, t.n, t.k, t.N, bound), sign);
      EXPECT_EQ(settled_hypergeometric_cdf_sign(t.c, t.n, t.k, t.N, bound), sign);
    }
  }
}

TEST(HypergeometricTest, TailsAgainstExactDecimalBounds) {
  struct Case {
    long c, n, k, N;
    const char* tail;  // the tail as a decimal where it has one, else empty
  };
  // Tails of 1/2, 5/8, 1/5 and 9/10, which decimals hold exactly and whose
  // doubles differ from 1/5 and 9/10, and ones of 2/3 and of a large lot,
  // which no short decimal holds.
  const Case cases[] = {{0, 1, 1, 2, "0.5"}, {0, 1, 3, 8, "0.625"},
                        {1, 4, 3, 6, "0.2"}, {0, 10, 1, 100, "0.9"},
                        {0, 1, 1, 3, ""},    {30, 200, 20000, 100000, ""}};
  for (const Case& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.c << " " << t.n << " " << t.k << " " << t.N);
    const mpq_class want = exact_tail(t.c, t.n, t.k, t.N).cdf;
    // Each bound as typed and as the rational it is: digits / 10^places.
    struct Bound {
      std::string text;
      mpq_class value;
    };
    std::vector<Bound> bounds = {{"0", 0}, {"1", 1}, {"1.5", mpq_class(3, 2)}, {"-0.5", -0.5}};
    mpz_class tiny_denominator;
    mpz_ui_pow_ui(tiny_denominator.get_mpz_t(), 10, 1000);
    bounds.push_back({"1e-1000", mpq_class(mpz_class(1), tiny_denominator)});
    if (*t.tail != '\0') {
      // The tail itself, in two forms, and decimals 10^-(places + 41) above
      // and below it.
      const std::string digits = std::string(t.tail).substr(2);
      const std::size_t places = digits.size();
      mpz_class scale;
      mpz_ui_pow_ui(scale.get_mpz_t(), 10, places);
      const mpq_class tail(mpz_class(digits), scale);
      bounds.push_back({t.tail, tail});
      bounds.push_back({digits + "e-" + std::to_string(places), tail});
      mpz_ui_pow_ui(scale.get_mpz_t(), 10, places + 41);
      const mpq_class step(mpz_class(1), scale);
      bounds.push_back({std::string(t.tail) + std::string(40, '0') + "1", tail + step});
      std::string below = mpz_class(mpz_class(tail * scale) - 1).get_str();
      below.insert(0, places + 41 - below.size(), '0');
      bounds.push_back({"0." + below, tail - step});
    }
    for (const Bound& bound : bounds) {
      SCOPED_TRACE(bound.text);
      const std::optional<ExactDecimal> exact = read_exact_decimal(bound.text);
      ASSERT_TRUE(exact.has_value());
      const double nearest = std::strtod(bound.text.c_str(), nullptr);
      const int sign = sign_of(want, bound.value);
      EXPECT_EQ(compare_hypergeometric_cdf(t.c, t.n, t.k, t.N, *exact), sign);
      EXPECT_EQ(settled_hypergeometric_cdf_sign(t.c, t.n, t.k, t.N, nearest, *exact), sign);
    }
  }
}

TEST(HypergeometricTest, ATieTooCostlyToSettleIsLeftUnsettled) {
  // C(N, n) has about 3.7 million digits; times the 61 terms of the tail
  // that is past the work a tie may take, so the double's side is all there
  // is to go on. The count's mean is 60.
  const int32_t c = 60, n = 1000000, k = 120000, N = 2000000000;
  const double cdf = hypergeometric_cdf(c, n, k, N);
  ASSERT_GT(cdf, 0.0);
  ASSERT_LT(cdf, 1.0);
  EXPECT_EQ(settled_hypergeometric_cdf_sign(c, n, k, N, cdf), 2);
  EXPECT_EQ(settled_hypergeometric_cdf_sign(c, n, k, N, std::nextafter(cdf, 2.0)), -2);
  EXPECT_EQ(settled_hypergeometric_cdf_sign(c, n, k, N, cdf - 1e-6), 1);
  EXPECT_EQ(settled_hypergeometric_cdf_sign(c, n, k, N, cdf + 1e-6), -1);
}

}  // namespace
}  // namespace kestor
