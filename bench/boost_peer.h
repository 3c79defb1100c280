// The Boost peer: every ratio from scratch as the quotient of two hypergeometric
// probabilities from Boost.Math, in double precision.
#pragma once

#include "bench/peer_search.h"
#include "engine/plan_types.h"

namespace kestor::bench {

class BoostPeer {
 public:
  explicit BoostPeer(const PlanParameters& params) : p_(params) {}

  /// The ratio for d nonconforming items in a sample of n: 0.0 or 9999.999
  /// where only one probability is 0 (by zero_count()), else
  /// pdf(K2) / pdf(K1) of boost::math::hypergeometric_distribution<double>.
  double ratio(int n, int d) const;

  Verdict operator()(int n, int d) const { return verdict_of(ratio(n, d), p_); }

 private:
  const PlanParameters& p_;
};

}  // namespace kestor::bench
