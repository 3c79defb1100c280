// Exact comparison of a hypergeometric lower tail with a double, in big
// integers: what settles a single sampling plan's risk when its
// floating-point value lies too close to the bound to tell.
#pragma once

#include <cstdint>

namespace kestor {

/// The sign (-1, 0 or 1) of P(X <= c) - bound for X ~ h(.; n, k, N), the
/// double taken as the exact rational it is.
/// REQUIRES: 0 <= k <= N, 0 <= n <= N.
int compare_hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N, double bound);

}  // namespace kestor
