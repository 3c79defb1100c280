// The GMP peer: every ratio from scratch, exactly, as a GMP rational whose
// numerator and denominator are products of binomial coefficients, compared
// exactly with A and B.
#pragma once

#include <gmp.h>

#include "bench/peer_search.h"
#include "engine/plan_types.h"

namespace kestor::bench {

class GmpPeer {
 public:
  explicit GmpPeer(const PlanParameters& params);
  ~GmpPeer();
  GmpPeer(const GmpPeer&) = delete;
  GmpPeer& operator=(const GmpPeer&) = delete;

  /// The verdict of the exact ratio C(K2, d) C(N-K2, n-d) / (C(K1, d) C(N-K1, n-d)),
  /// or of 0 or 9999.999 where only one probability is 0 (by zero_count()).
  Verdict operator()(int n, int d);

 private:
  /// The product of the factors that the ledger keeps for hypothesis K.
  void side(mpz_t out, int K, int n, int d, bool in_support);

  const PlanParameters& p_;
  mpz_t num_, den_, term_;
  mpq_t ratio_, a_, b_;
};

}  // namespace kestor::bench
