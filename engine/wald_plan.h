// Wald's binomial item-by-item plan for p1 = K1/N and p2 = K2/N, the
// textbook sequential plan for a large lot, truncated at the lot's size, as a
// plan of the plan type so that the same exact evaluation judges it against
// the lot's own plan. With g1 = ln(p2/p1), g2 = ln((1-p1)/(1-p2)),
// G = g1 + g2, h1 = ln((1-alpha)/beta) / G, h2 = ln((1-beta)/alpha) / G,
// s = g2 / G, sample size n accepts when d <= s n - h1 and rejects when
// d >= s n + h2: acceptance number floor(s n - h1), rejection number
// ceil(s n + h2). A lot still open when every item has been inspected is
// undecided.
//
// With p1 = 0 (K1 = 0) the ratio (p2/p1)^d ((1-p2)/(1-p1))^(n-d) is infinite
// at the first nonconforming item and (1-p2)^n before it: every count of 1
// or more rejects, and a count of 0 accepts once (1-p2)^n <= beta/(1-alpha),
// that is from n >= h1 = ln((1-alpha)/beta) / ln(1/(1-p2)) on; alpha does
// not enter the rejection, so 1-alpha = 1 leaves the plan defined.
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
  /// True iff p1 = 0: no lines, but a count of 0 accepts from n >= h1 on and
  /// any other count rejects (s and h2 are 0).
  bool zero_low() const { return p1 == 0.0; }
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
/// change no figure. Each point's p_beyond is P(more than `beyond_n` items),
/// for a `beyond_n` > 0. REQUIRES: lines defined, each k in 0..lot_size.
std::vector<OcPoint> evaluate_wald_plan(const WaldLines& lines, int32_t lot_size,
                                        std::span<const int32_t> ks = {}, unsigned threads = 0,
                                        int32_t beyond_n = 0);

}  // namespace kestor
