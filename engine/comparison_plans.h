// The plans an engineer would otherwise use for the same lot and risks, as
// plans of the plan type so that the same exact evaluation judges them:
//
//  - Wald's binomial item-by-item plan for p1 = K1/N and p2 = K2/N, the
//    textbook sequential plan for a large lot, truncated at the lot's size.
//    With g1 = ln(p2/p1), g2 = ln((1-p1)/(1-p2)), G = g1 + g2,
//    h1 = ln((1-alpha)/beta) / G, h2 = ln((1-beta)/alpha) / G, s = g2 / G,
//    sample size n accepts when d <= s n - h1 and rejects when
//    d >= s n + h2: acceptance number floor(s n - h1), rejection number
//    ceil(s n + h2). A lot still open when every item has been inspected is
//    undecided.
//  - The exact single sampling plan: the smallest sample size n, with the
//    smallest acceptance number c, whose hypergeometric OC on this lot meets
//    P(accept | K1) >= 1-alpha and P(accept | K2) <= beta. It inspects all
//    n items whatever they show.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan.h"
#include "engine/plan_types.h"

namespace kestor {

/// Why Wald's plan has no finite lines for a lot.
enum class WaldUndefined : int8_t {
  kNone,
  kHighIsLot,  ///< K2 = N: p2 = 1, so g2 is infinite.
  kAlphaZero,  ///< 1-alpha = 1: h2 is infinite.
  kBetaZero,   ///< 1-beta = 1: h1 is infinite.
};

/// Wald's lines of a lot.
struct WaldLines {
  WaldUndefined undefined = WaldUndefined::kNone;
  double p1 = 0.0, p2 = 0.0;
  double h1 = 0.0;  ///< Intercept of the acceptance line, d = s n - h1.
  double h2 = 0.0;  ///< Intercept of the rejection line, d = s n + h2.
  double s = 0.0;   ///< Slope of both lines.
};

/// The lines of `params`; undefined says why there are none.
WaldLines wald_lines(const LotParameters& params);

/// True iff the lines already decide a count at the first item, which the
/// plan type does not judge: such a decision waits for the second item.
bool wald_decides_at_first_item(const WaldLines& lines);

/// Wald's plan for a lot of `lot_size` items, judged from sample size 2 to
/// `last` (the lot's size for the whole plan). A count below 0 accepts
/// nothing and a count above n rejects nothing: those sample sizes have no
/// number.
/// REQUIRES: lines defined, 2 <= last <= lot_size.
SamplingPlan wald_plan(const WaldLines& lines, int32_t lot_size, int32_t last);

/// Wald's plan evaluated for each k of `ks` (element i belongs to ks[i]),
/// or for every k = 0..N when `ks` is empty (element k belongs to k),
/// truncated at N: the plan is built only as far as some lot can still be
/// open with a probability a double holds, since the sample sizes past that
/// change no figure. REQUIRES: lines defined, each k in 0..lot_size.
std::vector<OcPoint> evaluate_wald_plan(const WaldLines& lines, int32_t lot_size,
                                        std::span<const int32_t> ks = {}, unsigned threads = 0);

/// A single sampling plan: inspect n items, accept with c or fewer
/// nonconforming, else reject.
struct SinglePlan {
  int32_t n = 0;
  int32_t c = 0;
};

/// The exact single sampling plan of `params`; one always exists (n = N,
/// c = K1 at the latest). The tails are worked out in doubles; one within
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

/// h(x; n, k, N): the probability of x nonconforming among n drawn without
/// replacement from N items of which k are nonconforming, with a relative
/// error of a few units in the 14th digit at any lot size.
double hypergeometric_pmf(int32_t x, int32_t n, int32_t k, int32_t N);

}  // namespace kestor
