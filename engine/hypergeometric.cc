// The hypergeometric probabilities in doubles, and the exact tail as a sum
// of products of binomial coefficients over C(N, n) in the engine's exact
// integers.
#include "engine/hypergeometric.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/big_int.h"

namespace kestor {

namespace {

// The hypergeometric probabilities come from Loader's saddle-point form of
// the binomial (as in "Fast and accurate computation of binomial
// probabilities"): h(x; n, k, N) = b(x; k, p) b(n - x; N - k, p) / b(n; N, p)
// with p = n / N. Each factor is accurate to a few ulps however large its
// arguments, where a difference of log-gamma values of lots of 10^9 items
// loses half the digits.

/// ln(n!) - ln(sqrt(2 pi n) (n/e)^n).
double stirling_error(double n) {
  if (n <= 15.0) {
    return std::lgamma(n + 1.0) - (n + 0.5) * std::log(n) + n -
           0.5 * std::log(2.0 * std::numbers::pi);
  }
  const double nn = n * n;
  constexpr double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;
  return (s0 - (s1 - (s2 - (s3 - s4 / nn) / nn) / nn) / nn) / n;
}

/// x ln(x / np) + np - x, without cancellation when x is near np.
double deviance(double x, double np) {
  if (std::fabs(x - np) < 0.1 * (x + np)) {
    double v = (x - np) / (x + np);
    double sum = (x - np) * v;
    double term = 2.0 * x * v;
    v *= v;
    for (int j = 1; j < 1000; ++j) {
      term *= v;
      const double next = sum + term / (2 * j + 1);
      if (next == sum) return next;
      sum = next;
    }
    return sum;
  }
  return x * std::log(x / np) + np - x;
}

/// b(x; n, p) with q = 1 - p given separately.
double binomial_pmf(double x, double n, double p, double q) {
  if (p == 0.0) return x == 0.0 ? 1.0 : 0.0;
  if (q == 0.0) return x == n ? 1.0 : 0.0;
  if (x == 0.0) {
    if (n == 0.0) return 1.0;
    return std::exp(p < 0.1 ? -deviance(n, n * q) - n * p : n * std::log(q));
  }
  if (x == n) return std::exp(q < 0.1 ? -deviance(n, n * p) - n * q : n * std::log(p));
  const double lc = stirling_error(n) - stirling_error(x) - stirling_error(n - x) -
                    deviance(x, n * p) - deviance(n - x, n * q);
  const double lf = std::log(2.0 * std::numbers::pi) + std::log(x) + std::log1p(-x / n);
  return std::exp(lc - 0.5 * lf);
}

/// C(m, j), each partial product divided exactly by the next index.
BigInt binomial(int64_t m, int64_t j) {
  BigInt value(1);
  for (int64_t i = 0; i < j; ++i) {
    value *= static_cast<uint64_t>(m - i);
    value = value.quotient(BigInt(static_cast<uint64_t>(i + 1)));
  }
  return value;
}

/// A bound on the rounding of hypergeometric_cdf(), with room to spare: a
/// probability this close to a bound is settled exactly.
constexpr double kCdfMargin = 1e-11;
/// The most work a tie may cost in big integers: terms of the tail times the
/// decimal digits of C(N, n), about a tenth of a second's worth. Past it a
/// tie counts as missing the bound.
constexpr double kExactTieWork = 2e8;

/// True iff the tail P(X <= c) of a sample of n from N is cheap enough to
/// work out exactly.
bool exact_tie_affordable(int32_t c, int32_t n, int32_t N) {
  const double digits = n * std::log10(std::numbers::e * N / std::max(n, 1)) + 1;
  return (static_cast<double>(c) + 1) * digits <= kExactTieWork;
}

}  // namespace

double hypergeometric_pmf(int32_t x, int32_t n, int32_t k, int32_t N) {
  if (x < std::max(0, n - (N - k)) || x > std::min(n, k)) return 0.0;
  if (n == 0 || n == N) return 1.0;
  const double total = N;
  const double p = n / total;
  const double q = (total - n) / total;
  return binomial_pmf(x, k, p, q) * binomial_pmf(n - x, total - k, p, q) /
         binomial_pmf(n, total, p, q);
}

// The lower tail itself below the mode, one minus the upper tail above it.
double hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N) {
  const int32_t lo = std::max(0, n - (N - k));
  const int32_t hi = std::min(n, k);
  if (c < lo) return 0.0;
  if (c >= hi) return 1.0;
  const double mode = std::floor((static_cast<double>(n) + 1) * (static_cast<double>(k) + 1) /
                                 (static_cast<double>(N) + 2));
  const double good = static_cast<double>(N) - k;
  if (c < mode) {
    // h(x - 1) = h(x) x (N - k - n + x) / ((k - x + 1)(n - x + 1))
    double term = hypergeometric_pmf(c, n, k, N);
    double sum = term;
    for (int32_t x = c; x > lo && term > 1e-17 * sum; --x) {
      term *= static_cast<double>(x) * (good - n + x) /
              ((static_cast<double>(k) - x + 1) * (static_cast<double>(n) - x + 1));
      sum += term;
    }
    return std::min(sum, 1.0);
  }
  // h(x + 1) = h(x) (k - x)(n - x) / ((x + 1)(N - k - n + x + 1))
  double term = hypergeometric_pmf(c + 1, n, k, N);
  double sum = term;
  for (int32_t x = c + 1; x < hi && term > 1e-17 * sum; ++x) {
    term *= (static_cast<double>(k) - x) * (static_cast<double>(n) - x) /
            ((static_cast<double>(x) + 1) * (good - n + x + 1));
    sum += term;
  }
  return std::max(0.0, 1.0 - sum);
}

namespace {

/// The numerator of the tail P(X <= c): the ways to draw at most c of the k
/// nonconforming, sum over x of C(k, x) C(N - k, n - x); the denominator is
/// C(N, n).
BigInt tail_ways(int32_t c, int32_t n, int32_t k, int32_t N) {
  const int32_t lo = std::max(0, n - (N - k));
  const int32_t hi = std::min({c, n, k});
  BigInt sum;
  if (hi < lo) return sum;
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
  return sum;
}

/// value * 10^power. REQUIRES: power >= 0.
void scale_by_ten(BigInt& value, int64_t power) {
  constexpr uint64_t kTenToThe19 = 10000000000000000000u;
  for (; power >= 19; power -= 19) value *= kTenToThe19;
  uint64_t rest = 1;
  for (; power > 0; --power) rest *= 10;
  value *= rest;
}

/// The whole number the digits spell.
BigInt digits_value(const std::string& digits) {
  BigInt value;
  for (std::size_t i = 0; i < digits.size(); i += 19) {
    const std::size_t end = std::min(digits.size(), i + 19);
    uint64_t chunk = 0;
    for (std::size_t j = i; j < end; ++j)
      chunk = chunk * 10 + static_cast<uint64_t>(digits[j] - '0');
    scale_by_ten(value, static_cast<int64_t>(end - i));
    value += BigInt(chunk);
  }
  return value;
}

}  // namespace

// The tail as a sum of products of binomial coefficients over C(N, n).
int compare_hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N, double bound) {
  BigInt sum = tail_ways(c, n, k, N);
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

// bound = D * 10^e: the tail sum / C(N, n) against it as sum * 10^-e against
// C(N, n) * D, the power of ten on the side where it is whole.
int compare_hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N,
                               const ExactDecimal& bound) {
  BigInt sum = tail_ways(c, n, k, N);
  const int sum_sign = compare(sum, BigInt());
  if (bound.is_zero() || bound.negative) return bound.is_zero() ? sum_sign : 1;
  BigInt total = binomial(N, n);
  const int64_t places = static_cast<int64_t>(bound.digits.size()) + bound.exponent;
  // A bound of 1 or more is met only by a tail of 1, and one below 1 / C(N, n)
  // is passed by every tail above 0; no power of ten is built for either.
  if (places > 1) return -1;
  const int64_t total_digits = static_cast<int64_t>(total.bit_length()) * 30103 / 100000 + 1;
  if (places < -total_digits - 1) return sum_sign;
  total *= digits_value(bound.digits);
  if (bound.exponent >= 0) {
    scale_by_ten(total, bound.exponent);
  } else {
    scale_by_ten(sum, -bound.exponent);
  }
  return compare(sum, total);
}

int settled_hypergeometric_cdf_sign(int32_t c, int32_t n, int32_t k, int32_t N, double bound) {
  const double cdf = hypergeometric_cdf(c, n, k, N);
  if (cdf >= bound + kCdfMargin) return 1;
  if (cdf <= bound - kCdfMargin) return -1;
  if (exact_tie_affordable(c, n, N)) return compare_hypergeometric_cdf(c, n, k, N, bound);
  return cdf >= bound ? 2 : -2;  // unsettled
}

int settled_hypergeometric_cdf_sign(int32_t c, int32_t n, int32_t k, int32_t N, double bound,
                                    const ExactDecimal& exact) {
  // `bound` lies within a unit in its last place of `exact`, far inside the
  // margin, so the double decides wherever it can.
  const double cdf = hypergeometric_cdf(c, n, k, N);
  if (cdf >= bound + kCdfMargin) return 1;
  if (cdf <= bound - kCdfMargin) return -1;
  if (exact_tie_affordable(c, n, N)) return compare_hypergeometric_cdf(c, n, k, N, exact);
  return cdf >= bound ? 2 : -2;  // unsettled
}

}  // namespace kestor
