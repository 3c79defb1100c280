// The plan of kestor's classic search captured as a SamplingPlan, sample
// size by sample size, without console or report output: the 16-bit search
// with its ledger, its capacity aborts and its limits, for comparison with
// the exact search and for evaluation.
#pragma once

#include "engine/plan_design.h"
#include "engine/plan_types.h"

namespace kestor {

/// Runs the classic plan search over `params` and captures the numbers of
/// every sample size whose defect loop has finished, up to sample size N.
/// REQUIRES: `params` corrected as the dialogue corrects them.
PlanDesign design_classic_plan(const PlanParameters& params);

}  // namespace kestor
