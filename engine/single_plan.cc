// The exact single sampling plan, found by its tails, and its evaluation.
#include "engine/single_plan.h"

#include <algorithm>

#include "engine/hypergeometric.h"

namespace kestor {

SinglePlan exact_single_plan(const LotParameters& params) {
  const int32_t N = params.N;
  // The sign of a tail against a level: against the level as typed where
  // the lot carries it, so that a tail equal to it meets it, else against
  // the double.
  auto sign_of = [&](int32_t c, int32_t n, int32_t k, double level,
                     const ExactDecimal* exact_level) {
    return exact_level ? settled_hypergeometric_cdf_sign(c, n, k, N, level, *exact_level)
                       : settled_hypergeometric_cdf_sign(c, n, k, N, level);
  };
  const ExactDecimal* exact_one_minus_alpha =
      params.exact ? &params.exact->one_minus_alpha : nullptr;
  const ExactDecimal* exact_beta = params.exact ? &params.exact->beta : nullptr;
  // Whether acceptance number c meets each risk at sample size n: at once
  // where the count cannot exceed c (or cannot reach it), otherwise by the
  // tail, settled exactly when it lies close to the bound.
  auto meets_k1 = [&](int32_t n, int32_t c) {
    if (c >= std::min(n, params.K1)) return true;
    const int sign = sign_of(c, n, params.K1, params.one_minus_alpha, exact_one_minus_alpha);
    return sign == 1 || sign == 0;
  };
  auto meets_k2 = [&](int32_t n, int32_t c) {
    if (c < std::max(0, n - (N - params.K2))) return true;
    const int sign = sign_of(c, n, params.K2, params.beta, exact_beta);
    return sign == -1 || sign == 0;
  };
  // The smallest c that meets the risk at K1: it never falls as n grows,
  // since a larger sample holds at least as many nonconforming items.
  auto smallest_c = [&](int32_t n) {
    int32_t lo = 0, hi = std::min(n, params.K1);
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (meets_k1(n, mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  auto fits = [&](int32_t n) { return meets_k2(n, smallest_c(n)); };
  // n = N fits (c = K1 accepts every lot of K1 and none of K2). The fit
  // mostly grows with n, so a binary search finds the size where it starts;
  // as a discrete OC can fit at n and not at n + 1, the sizes below are
  // then tried one by one, with c carried up from size to size: all of them
  // when there are few enough, else the 4096 just below.
  int32_t lo = 1, hi = N;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (fits(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  constexpr int32_t kScan = 4096;
  const int32_t first = lo <= 4 * kScan ? 1 : lo - kScan;
  int32_t c = smallest_c(first);
  for (int32_t n = first; n < lo; ++n) {
    while (!meets_k1(n, c)) ++c;
    if (meets_k2(n, c)) return {n, c};
  }
  return {lo, smallest_c(lo)};
}

SamplingPlan single_sampling_plan(int32_t lot_size, const SinglePlan& single) {
  SamplingPlan plan(lot_size);
  for (int32_t n = 2; n < single.n; ++n) plan.append(PlanRow{});
  PlanRow last;
  last.acceptance = single.c;
  last.rejection = single.c + 1;
  plan.append(last);
  return plan;
}

std::vector<OcPoint> evaluate_single_plan(int32_t lot_size, const SinglePlan& single,
                                          std::span<const int32_t> ks) {
  const int32_t N = lot_size;
  const int32_t n = single.n;
  const std::size_t count = ks.empty() ? static_cast<std::size_t>(N) + 1 : ks.size();
  std::vector<OcPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t k = ks.empty() ? static_cast<int32_t>(i) : ks[i];
    const double accept = hypergeometric_cdf(single.c, n, k, N);
    // E[d; d <= c] = (n k / N) P(X' <= c - 1) for X' ~ h(.; n - 1, k - 1, N - 1).
    const double accepted_count = k == 0
                                      ? 0.0
                                      : static_cast<double>(n) * k / N *
                                            hypergeometric_cdf(single.c - 1, n - 1, k - 1, N - 1);
    // Every run inspects n items and decides.
    LotOutcome outcome;
    outcome.k = k;
    outcome.accept = accept;
    outcome.reject = 1.0 - accept;
    outcome.decided_items = n;
    outcome.accept_items = n * accept;
    outcome.accept_outgoing = std::max(0.0, k * accept - accepted_count);
    outcome.decided_within.fill(n);
    points[i] = oc_point(outcome, N, n);
  }
  return points;
}

}  // namespace kestor
