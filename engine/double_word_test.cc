#include "engine/double_word.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace kestor {
namespace {

mpq_class exact(const DoubleWord& x) { return mpq_class(x.hi) + mpq_class(x.lo); }

/// |computed / expected - 1| in units of u^2 = 2^-106.
double relative_error_in_u2(const DoubleWord& computed, const mpq_class& expected) {
  mpq_class e = exact(computed) / expected - 1;
  return std::fabs(e.get_d()) * std::ldexp(1.0, 106);
}

/// Chains of products and quotients by integers below 2^31, as the exact
/// search forms them, each step within its published bound against exact
/// rationals.
TEST(DoubleWordTest, ProductsAndQuotientsStayWithinTheirBounds) {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int64_t> count(1, (int64_t{1} << 31) - 1);
  double worst_times = 0.0, worst_divided = 0.0;
  for (int chain = 0; chain < 200; ++chain) {
    DoubleWord x{1.0 / 3.0, 0.0};
    for (int step = 0; step < 50; ++step) {
      const double a = static_cast<double>(std::max<int64_t>(1, count(random) >> (random() % 31)));
      const double b = static_cast<double>(std::max<int64_t>(1, count(random) >> (random() % 31)));
      const DoubleWord product = times(x, a);
      const double e1 = relative_error_in_u2(product, exact(x) * mpq_class(a));
      ASSERT_LE(e1, 1.5 + 1e-9) << chain << " " << step;
      const DoubleWord quotient = divided(product, b);
      const double e2 = relative_error_in_u2(quotient, exact(product) / mpq_class(b));
      ASSERT_LE(e2, 3.0 + 1e-9) << chain << " " << step;
      // A normalised pair: lo below half an ulp of hi.
      ASSERT_LE(std::fabs(quotient.lo), std::ldexp(std::fabs(quotient.hi), -53));
      worst_times = std::max(worst_times, e1);
      worst_divided = std::max(worst_divided, e2);
      x = quotient;
    }
  }
  // The bounds are not slack to the point of testing nothing.
  EXPECT_GT(worst_times, 0.1);
  EXPECT_GT(worst_divided, 0.1);
}

TEST(DoubleWordTest, ExactProductOfTwoDoubles) {
  const double a = 1.0 + std::ldexp(1.0, -52);
  const DoubleWord p = two_product(a, a);  // 1 + 2^-51 + 2^-104
  EXPECT_EQ(exact(p), mpq_class(a) * mpq_class(a));
  EXPECT_EQ(p.lo, std::ldexp(1.0, -104));
}

}  // namespace
}  // namespace kestor
