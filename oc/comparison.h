// kestor-oc --compare: this plan beside Wald's binomial item-by-item plan and
// the exact single sampling plan for the same lot and risks, all evaluated
// exactly on this lot, in one table.
#pragma once

#include <string>
#include <vector>

#include "engine/evaluation.h"
#include "engine/plan_types.h"
#include "engine/single_plan.h"
#include "engine/verdict.h"
#include "engine/wald_plan.h"

namespace kestor {

/// One row of the table.
struct ComparedPlan {
  const char* name = "";  ///< "this", "binomial" or "single".
  bool defined = true;    ///< False for a binomial plan whose lines are infinite.
  /// At the k of this plan's points, when defined.
  Evaluation evaluation;
};

struct Comparison {
  WaldLines wald;
  SinglePlan single;
  std::vector<ComparedPlan> plans;  ///< this, binomial, single.
};

/// Designs, evaluates and judges both comparison plans at the k of this
/// plan's evaluation `self`, which stands first in the table.
Comparison compare_plans(const LotParameters& params, const Evaluation& self);

/// The table, a line on each comparison plan (and its shortfalls, if any)
/// and the one line on what this plan saves at K1; each line ends in '\n'.
std::string comparison_text(const LotParameters& params, const Comparison& comparison);

/// That last line alone, without its line end: what this plan saves at K1
/// against the others, or that it judges nothing to compare.
std::string comparison_saving(const LotParameters& params, const Comparison& comparison);

}  // namespace kestor
