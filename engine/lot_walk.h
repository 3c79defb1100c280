// What the forward walk over one lot's undecided counts gathers as it goes,
// and the figures it ends with: one set of rules for the walk of a single lot
// (evaluate_lot()) and for the walk of several lots side by side
// (engine/lot_group.h), so that both give the same bits.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/oc_curve.h"

namespace kestor {

/// The sums of one lot's walk: what has been accepted and rejected so far,
/// the items and outgoing nonconforming items of those runs, the levels of
/// kDecidedLevels met, and the undecided probability after the watched
/// sample size.
struct LotWalk {
  double accept = 0.0;
  double reject = 0.0;
  double accept_items = 0.0;     ///< E[n on acceptance]
  double reject_items = 0.0;     ///< E[n on rejection]
  double accept_outgoing = 0.0;  ///< E[k - d on acceptance]
  /// The sample size by which each level is met, and the next level to meet.
  std::array<int32_t, kDecidedLevels.size()> within = {kNotReached, kNotReached, kNotReached,
                                                       kNotReached};
  std::size_t level = 0;
  double beyond = -1.0;  ///< Not yet known.

  /// Adds the probabilities `accepted` and `rejected` decided at sample
  /// size `size`; true iff the next level was met there.
  bool decide(double accepted, double rejected, int64_t size) {
    accept += accepted;
    reject += rejected;
    accept_items += accepted * static_cast<double>(size);
    reject_items += rejected * static_cast<double>(size);
    if (level < within.size() && reaches_level(accept + reject, kDecidedLevels[level])) {
      reached(size);
      return true;
    }
    return false;
  }
  /// Marks every level the probability decided so far reaches as met at
  /// `size`.
  void reached(int64_t size) {
    for (; level < within.size() && reaches_level(accept + reject, kDecidedLevels[level]);
         ++level) {
      within[level] = static_cast<int32_t>(size);
    }
  }

  /// True iff a walk of a closing plan, without the shortcuts, may end
  /// after sample size `size` of the plan's `last` with `open` probability
  /// still undecided in lot `k`: what is still open can then no longer
  /// change a single bit of any sum, so every figure is that of the walk to
  /// the last sample size. Each later addition to a sum x is at most the
  /// open probability times the sum's factor (1, the sample size or k), and
  /// one below x * 2^-54, under half of x's last bit, leaves x as it is. The
  /// open probability grows by rounding alone, by three roundings of each
  /// state a draw: less than twice the present one plus the subnormal steps
  /// over every state of the draws left, as long as those draws number at
  /// most 2^48 states. The distribution of the sample number is whole only
  /// once every level is met and the watched sample size `watch` is behind.
  bool settled(double open_mass, int64_t size, int64_t last, int64_t k, int64_t watch) const {
    if (level < within.size() || (watch > 0 && size <= watch)) return false;
    const double window_bound = static_cast<double>(std::min<int64_t>(k, last)) + 3.0;
    const double states = static_cast<double>(last - size) * window_bound;
    if (!(states <= 0x1p48)) return false;
    const double open = 2.0 * (open_mass + states * 0x1p-1072);
    auto unchanged = [&](double sum, double factor) {
      return sum > 0.0 && open * factor <= std::ldexp(sum, -55);
    };
    return unchanged(accept, 1.0) && unchanged(reject, 1.0) &&
           unchanged(accept_items, static_cast<double>(last)) &&
           unchanged(reject_items, static_cast<double>(last)) &&
           unchanged(accept_outgoing, static_cast<double>(k));
  }

  /// The point of lot `k` of `lot_size` items under a plan whose last sample
  /// size is `last`, once the walk has ended with `undecided` probability
  /// open (0 when every run was decided or the walk settled) and `cut_mass`
  /// left below the cut after sample size `cut_at` (0 for none).
  OcPoint finish(int32_t k, int64_t lot_size, int32_t last, int64_t watch, double undecided,
                 int32_t cut_at = 0, double cut_mass = 0.0) const {
    LotOutcome outcome;
    outcome.decided_within = within;
    // Undecided runs, those left below the cut among them, end at the last
    // sample size.
    if (undecided + cut_mass > 0.0) {
      for (std::size_t l = level;
           l < within.size() &&
           reaches_level(accept + reject + undecided + cut_mass, kDecidedLevels[l]);
           ++l) {
        outcome.decided_within[l] = last;
      }
    }
    // A walk that ended before `watch`, every run decided or below the cut,
    // leaves only the cut's probability to go on, to the last sample size.
    double tail = beyond;
    if (watch > 0 && tail < 0.0) tail = cut_mass;
    outcome.k = k;
    outcome.accept = accept;
    outcome.reject = reject;
    outcome.undecided = undecided + cut_mass;
    outcome.decided_items = accept_items + reject_items;
    outcome.accept_items = accept_items;
    outcome.accept_outgoing = accept_outgoing;
    outcome.cut_at = cut_at;
    outcome.cut_mass = cut_mass;
    outcome.p_beyond = watch > 0 ? tail : 0.0;
    return oc_point(outcome, lot_size, last);
  }
};

}  // namespace kestor
