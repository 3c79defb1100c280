// The exact single sampling plan of a lot: the smallest sample size n, with
// the smallest acceptance number c, whose hypergeometric OC on this lot meets
// P(accept | K1) >= 1-alpha and P(accept | K2) <= beta. It inspects all n
// items whatever they show. As a plan of the plan type the same exact
// evaluation judges it against the lot's own plan; its own evaluation gives
// the same figures from the hypergeometric distribution directly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan.h"
#include "engine/plan_types.h"

namespace kestor {

/// A single sampling plan: inspect n items, accept with c or fewer
/// nonconforming, else reject.
struct SinglePlan {
  int32_t n = 0;
  int32_t c = 0;
};

/// The exact single sampling plan of `params`; one always exists (n = N,
/// c = K1 at the latest). The bounds are the levels as typed where the lot
/// carries them (params.exact), so a tail equal to 1-alpha or to beta meets
/// it; else the doubles. The tails are worked out in doubles; one within
/// 1e-11 of its bound is settled in big integers where that takes no more
/// than about a tenth of a second (c + 1 terms of C(N, n)'s digits, up to
/// 2e8), else it counts as missing the bound; so the stated inequalities
/// hold whatever the rounding.
SinglePlan exact_single_plan(const LotParameters& params);

/// The single plan as a plan of the plan type: no number before n, then
/// acceptance number c and rejection number c + 1. REQUIRES: plan.n >= 2.
SamplingPlan single_sampling_plan(int32_t lot_size, const SinglePlan& plan);

/// The single plan evaluated for each k of `ks`, or for every k = 0..N when
/// `ks` is empty, the elements in the same order:
/// the hypergeometric distribution of the count among the n items drawn, the
/// same figures the forward recursion gives for single_sampling_plan()
/// without its cost of n squared steps a lot.
std::vector<OcPoint> evaluate_single_plan(int32_t lot_size, const SinglePlan& plan,
                                          std::span<const int32_t> ks = {});

}  // namespace kestor
