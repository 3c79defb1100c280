// The tail as a sum of products of binomial coefficients over C(N, n).
#include "engine/exact_tail.h"

#include <gmp.h>

#include <algorithm>

namespace kestor {

int compare_hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N, double bound) {
  const int32_t lo = std::max(0, n - (N - k));
  const int32_t hi = std::min({c, n, k});
  mpz_t sum, left, right, all;
  mpz_inits(sum, left, right, all, nullptr);
  if (hi >= lo) {
    // C(k, x) C(N - k, n - x) from x = lo up, each from the one before.
    mpz_bin_uiui(left, static_cast<unsigned long>(k), static_cast<unsigned long>(lo));
    mpz_bin_uiui(right, static_cast<unsigned long>(N - k), static_cast<unsigned long>(n - lo));
    for (int32_t x = lo;; ++x) {
      mpz_addmul(sum, left, right);
      if (x == hi) break;
      mpz_mul_ui(left, left, static_cast<unsigned long>(k - x));
      mpz_divexact_ui(left, left, static_cast<unsigned long>(x + 1));
      mpz_mul_ui(right, right, static_cast<unsigned long>(n - x));
      mpz_divexact_ui(right, right, static_cast<unsigned long>(N - k - n + x + 1));
    }
  }
  mpz_bin_uiui(all, static_cast<unsigned long>(N), static_cast<unsigned long>(n));
  mpq_t tail, exact_bound;
  mpq_inits(tail, exact_bound, nullptr);
  mpq_set_num(tail, sum);
  mpq_set_den(tail, all);
  mpq_canonicalize(tail);
  mpq_set_d(exact_bound, bound);
  const int sign = mpq_cmp(tail, exact_bound);
  mpq_clears(tail, exact_bound, nullptr);
  mpz_clears(sum, left, right, all, nullptr);
  return (sign > 0) - (sign < 0);
}

}  // namespace kestor
