// Hypergeometric ratios by Boost.Math.
#include "bench/boost_peer.h"

#include <algorithm>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/special_functions/factorials.hpp>

namespace kestor::bench {

double BoostPeer::ratio(int n, int d) const {
  const int zpw = zero_count(p_, n, d);
  if (zpw > 0) return 0.0;
  if (zpw < 0) return kInfiniteRatio;
  if (in_both_supports(p_, n, d)) {
    const boost::math::hypergeometric_distribution<double> under_k2(p_.K2, n, p_.N);
    const boost::math::hypergeometric_distribution<double> under_k1(p_.K1, n, p_.N);
    return boost::math::pdf(under_k2, d) / boost::math::pdf(under_k1, d);
  }
  // Both probabilities are 0 with as many zero factors on each side (only
  // plans that run past their lot get here): the ledger's value is then the
  // quotient of the factors that remain, K!/(K-a)! (N-K)!/(N-K-b)! per side
  // with a = min(d, K) and b = min(n - d, N - K).
  auto remaining = [&](int K) {
    const int a = std::min(d, K);
    const int b = std::min(n - d, p_.N - K);
    return boost::math::falling_factorial(static_cast<double>(K), static_cast<unsigned>(a)) *
           boost::math::falling_factorial(static_cast<double>(p_.N - K), static_cast<unsigned>(b));
  };
  return remaining(p_.K2) / remaining(p_.K1);
}

}  // namespace kestor::bench
