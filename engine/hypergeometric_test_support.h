// Exact hypergeometric tails in GMP integers and rationals, the independent
// reference of the tests of the hypergeometric numerics and of the single
// sampling plan.
#pragma once

#include <gmpxx.h>

#include <algorithm>

namespace kestor::exact {

inline mpz_class binomial(long n, long r) {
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
inline ExactTail exact_tail(long c, long n, long k, long N) {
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

}  // namespace kestor::exact
