// The tail as a sum of products of binomial coefficients over C(N, n), in
// the engine's exact integers.
#include "engine/exact_tail.h"

#include <algorithm>
#include <cmath>

#include "engine/big_int.h"

namespace kestor {

namespace {

/// C(m, j), each partial product divided exactly by the next index.
BigInt binomial(int64_t m, int64_t j) {
  BigInt value(1);
  for (int64_t i = 0; i < j; ++i) {
    value *= static_cast<uint64_t>(m - i);
    value = value.quotient(BigInt(static_cast<uint64_t>(i + 1)));
  }
  return value;
}

}  // namespace

int compare_hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N, double bound) {
  const int32_t lo = std::max(0, n - (N - k));
  const int32_t hi = std::min({c, n, k});
  BigInt sum;
  if (hi >= lo) {
    // C(k, x) C(N - k, n - x) from x = lo up, each from the one before.
    BigInt left = binomial(k, lo);
    BigInt right = binomial(N - k, n - lo);
    for (int32_t x = lo;; ++x) {
      BigInt term = left;
      term *= right;
      sum += term;
      if (x == hi) break;
      left *= static_cast<uint64_t>(k - x);
      left = left.quotient(BigInt(static_cast<uint64_t>(x + 1)));
      right *= static_cast<uint64_t>(n - x);
      right = right.quotient(BigInt(static_cast<uint64_t>(N - k - n + x + 1)));
    }
  }
  const int sum_sign = compare(sum, BigInt());
  if (bound <= 0.0) return bound < 0.0 ? 1 : sum_sign;
  // bound = mantissa * 2^exponent with a 53-bit whole mantissa; compare
  // sum * 2^-exponent with C(N, n) * mantissa, the powers of two on the side
  // where they are whole.
  int exponent = 0;
  const double fraction = std::frexp(bound, &exponent);
  const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  BigInt scaled_bound = binomial(N, n);
  scaled_bound *= mantissa;
  if (exponent >= 0) {
    scaled_bound <<= static_cast<uint32_t>(exponent);
  } else {
    sum <<= static_cast<uint32_t>(-exponent);
  }
  return compare(sum, scaled_bound);
}

}  // namespace kestor
