// Several lots of one plan walked side by side, each with the arithmetic of
// its own walk, so that every figure is evaluate_lot()'s to the bit.
//
// A walk draw by draw spends most of its time on what every draw costs
// whatever the window of open counts: the plan's numbers looked up, the
// window moved, loops of a few counts each begun and ended. Lots of nearby k
// under one plan have windows bounded by the same numbers, so one pass over
// the union of their windows draws and judges every lot of the group at each
// count, lot by lot in the innermost loop: the looking up and the loops are
// paid once a draw for the group, and the innermost loop does the same work
// for each lot.
//
// Each lot keeps its own probabilities and sums. A count outside a lot's own
// window holds 0 for it: a draw from two counts that hold 0 gives 0, and a
// sum to which only zeros are added before or after its terms is unchanged,
// so the union changes no lot's bits. A lot leaves the group once its walk
// ends; the group goes on while any lot's does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan.h"

namespace kestor {

/// The most lots walked side by side.
inline constexpr std::size_t kGroupLots = 32;

/// Scratch storage of evaluate_lot_group(), reused from one group to the
/// next: the probabilities of the union of open counts before and after a
/// draw, kGroupLots to a count.
struct LotGroupWorkspace {
  std::vector<double> before;
  std::vector<double> after;
};

/// The points of the lots `ks` (at most kGroupLots) under `plan` into
/// points[0..ks.size()), each exactly evaluate_lot(plan, k, ..., beyond_n)
/// of a lot that takes no shortcuts.
/// REQUIRES: each k in 0..plan.lot_size(), plan.lot_size() <= kShortcutsAbove,
/// plan.last_sample_size() <= plan.lot_size().
void evaluate_lot_group(const SamplingPlan& plan, std::span<const int32_t> ks, int32_t beyond_n,
                        LotGroupWorkspace& workspace, OcPoint* points);

}  // namespace kestor
