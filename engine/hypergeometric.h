// The hypergeometric distribution of the count of nonconforming items among
// n drawn without replacement from a lot of N holding k: its probabilities
// and lower tails in doubles, accurate at any lot size a 32-bit count holds,
// and the comparison of a tail with a bound settled exactly in big integers
// where the double lies too close to the bound to tell.
#pragma once

#include <cstdint>

#include "text/exact_decimal.h"

namespace kestor {

/// h(x; n, k, N): the probability of x nonconforming among n drawn without
/// replacement from N items of which k are nonconforming, with a relative
/// error of a few units in the 14th digit at any lot size.
double hypergeometric_pmf(int32_t x, int32_t n, int32_t k, int32_t N);

/// P(X <= c) for X ~ h(.; n, k, N), summed from c away from the mode, where
/// the terms fall. Exactly 0 below the support and exactly 1 from its top.
double hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N);

/// The sign (-1, 0 or 1) of P(X <= c) - bound for X ~ h(.; n, k, N), the
/// double taken as the exact rational it is, worked out in big integers.
/// REQUIRES: 0 <= k <= N, 0 <= n <= N.
int compare_hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N, double bound);

/// The same against an exact decimal bound.
int compare_hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N,
                               const ExactDecimal& bound);

/// The sign of P(X <= c) - bound: 1 or -1 from hypergeometric_cdf() where
/// it lies at least 1e-11 from the bound, which no rounding of it reaches;
/// nearer, compare_hypergeometric_cdf()'s -1, 0 or 1 where that takes no
/// more than about a tenth of a second (c + 1 terms of C(N, n)'s digits, up
/// to 2e8), else 2 or -2 by the double's side: unsettled.
int settled_hypergeometric_cdf_sign(int32_t c, int32_t n, int32_t k, int32_t N, double bound);

/// The same against the exact decimal `exact`, of which `bound` is the
/// nearest double: the double settles where it lies far from it, the exact
/// tail is compared with `exact` itself.
int settled_hypergeometric_cdf_sign(int32_t c, int32_t n, int32_t k, int32_t N, double bound,
                                    const ExactDecimal& exact);

}  // namespace kestor
