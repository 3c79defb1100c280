// Exact hypergeometric ratios in GMP integers.
#include "bench/gmp_peer.h"

#include <algorithm>

namespace kestor::bench {

GmpPeer::GmpPeer(const PlanParameters& params) : p_(params) {
  for (mpz_ptr z : {num_, den_, term_}) mpz_init(z);
  for (mpq_ptr q : {ratio_, a_, b_}) mpq_init(q);
  mpq_set_d(a_, p_.reject_limit);  // exact: every double is a rational
  mpq_set_d(b_, p_.accept_limit);
}

GmpPeer::~GmpPeer() {
  for (mpz_ptr z : {num_, den_, term_}) mpz_clear(z);
  for (mpq_ptr q : {ratio_, a_, b_}) mpq_clear(q);
}

void GmpPeer::side(mpz_t out, int K, int n, int d, bool in_support) {
  if (in_support) {
    mpz_bin_uiui(out, K, d);
    mpz_bin_uiui(term_, p_.N - K, n - d);
    mpz_mul(out, out, term_);
    return;
  }
  // Past the lot's support the ledger keeps K!/(K-a)! (N-K)!/(N-K-b)!, with
  // a = min(d, K) and b = min(n - d, N - K): C(K, a) a! C(N-K, b) b!.
  const int a = std::min(d, static_cast<int>(K));
  const int b = std::min(n - d, p_.N - K);
  mpz_bin_uiui(out, K, a);
  mpz_fac_ui(term_, a);
  mpz_mul(out, out, term_);
  mpz_bin_uiui(term_, p_.N - K, b);
  mpz_mul(out, out, term_);
  mpz_fac_ui(term_, b);
  mpz_mul(out, out, term_);
}

Verdict GmpPeer::operator()(int n, int d) {
  const int zpw = zero_count(p_, n, d);
  if (zpw > 0) return verdict_of(0.0, p_);
  if (zpw < 0) return verdict_of(kInfiniteRatio, p_);
  const bool in_support = in_both_supports(p_, n, d);
  side(num_, p_.K2, n, d, in_support);
  side(den_, p_.K1, n, d, in_support);
  mpq_set_num(ratio_, num_);
  mpq_set_den(ratio_, den_);
  mpq_canonicalize(ratio_);
  if (mpq_cmp(ratio_, b_) <= 0) return {true, false, false};
  const int against_a = mpq_cmp(ratio_, a_);
  return {false, against_a >= 0, against_a > 0};
}

}  // namespace kestor::bench
