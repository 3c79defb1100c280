// A designed plan and how its search ended: what kestor-oc evaluates and
// reports, whichever search designed it.
#pragma once

#include <cstdint>

#include "engine/factor_ledger.h"
#include "engine/plan.h"
#include "engine/plan_types.h"

namespace kestor {

struct PlanDesign {
  SamplingPlan plan;
  DesignEnd end = DesignEnd::kComplete;
  /// Which capacity ran out, for kExhausted; kNone otherwise.
  Exhausted exhausted = Exhausted::kNone;
  /// For kExhausted: the search's sample size when the capacity ran out, the
  /// one kestor's plan report marks (1 before the first judged sample size).
  /// The plan holds it only when the capacity ran out on the way to the next.
  int abort_sample_size = 0;
  /// The classic ledger's slots for factors beyond the prime table at the end.
  int16_t nfac = 1;
  int16_t dfac = 1;
  /// For kInfeasible: the least largest sample size at which the design
  /// finds a plan that meets both risks.
  int32_t least_max_n = 0;
};

}  // namespace kestor
