// kestor-oc --compare: this plan beside Wald's binomial item-by-item plan and
// the exact single sampling plan for the same lot and risks, all evaluated
// exactly on this lot, in one table.
#pragma once

#include <string>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan_types.h"
#include "engine/single_plan.h"
#include "engine/verdict.h"
#include "engine/wald_plan.h"
#include "oc/oc_summary.h"

namespace kestor {

/// One row of the table.
struct ComparedPlan {
  const char* name = "";        ///< "this", "binomial" or "single".
  bool defined = true;          ///< False for a binomial plan whose lines are infinite.
  std::vector<OcPoint> points;  ///< By rising k, those of this plan's, when defined.
  OcSummary summary;
  RiskVerdict verdict;
};

struct Comparison {
  WaldLines wald;
  SinglePlan single;
  std::vector<ComparedPlan> plans;  ///< this, binomial, single.
};

/// Designs and evaluates both comparison plans at the k of `points` and
/// judges all three.
/// REQUIRES: `points` are this plan's, by rising k, K1 and K2 among them;
/// `last_sample_size` is its largest judged sample size.
Comparison compare_plans(const LotParameters& params, const std::vector<OcPoint>& points,
                         int32_t last_sample_size);

/// The table, a line on each comparison plan (and its shortfalls, if any)
/// and the one line on what this plan saves at K1; each line ends in '\n'.
std::string comparison_text(const LotParameters& params, const Comparison& comparison);

}  // namespace kestor
