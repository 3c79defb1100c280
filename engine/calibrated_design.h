// The calibrated plan: the sequential ratio test on the exact ratio R, with
// its two limits fitted so that the exact risks hold and the plan inspects
// as few items as the search can make it.
//
// A count rejects where ln R >= a and accepts where ln R <= b
// (engine/log_ratio.h). The design picks (a, b) so that alpha = P(reject |
// K1) is at most the alpha asked and beta = P(accept | K2) at most the beta
// asked, both proven (engine/plan_risks.h: a bounded double, exact integers
// where the bound cannot tell), and J = (ASN(K1) + ASN(K2)) / 2 is as small
// as the search finds.
//
// The risks are monotone in the limits: a path that rejects under a' > a
// rejects under a, no later, so alpha falls as a or b rises and beta rises
// with a and with b. The search alternates the least a that keeps alpha
// (a bisection on passes at K1 only) with the largest b that keeps beta
// (passes at K2 only): each step keeps both risks and lowers the ASN, until
// neither moves. J does not change monotonely along the edge of the
// feasible limits, so a scan of b around the result (a re-solved each time)
// and of a (b re-solved) keeps the least J. Last, each limit moves to the
// middle of the gap between the ln R levels on either side of it over the
// plan's rows: the plan stays the same and every comparison of a ratio with
// a limit gets the widest margin.
//
// With a largest sample size M, row M decides every count: accept at most c,
// reject from c + 1. J does not depend on c; c is tried around the single
// sampling plan's acceptance numbers at M, each with the search above, and
// the least J kept. When no c gives a plan that meets both risks, the
// design ends infeasible with the least M at which it finds one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/log_ratio.h"
#include "engine/plan.h"
#include "engine/plan_design.h"
#include "engine/plan_risks.h"
#include "engine/plan_types.h"

namespace kestor {

/// Called now and then during the design with the share of it done, 0 to 1.
using CalibrationProgress = std::function<void(double done)>;

/// What the calibrated design found besides the plan.
struct CalibrationReport {
  LogLimits limits;  ///< The limits on ln R of the plan's rows before M.
  /// Half the gap between the ln R levels around each limit (infinite where
  /// no level bounds it). Where a margin exceeds the largest error bound of
  /// the levels (`ratio_error`), the rows are those of exact ratios.
  double reject_margin = 0.0;
  double accept_margin = 0.0;
  double ratio_error = 0.0;
  std::optional<int32_t> final_acceptance;  ///< c of row M, with a largest sample size.
  BoundedProbability alpha;                 ///< P(reject | K1) of the plan.
  BoundedProbability beta;                  ///< P(accept | K2) of the plan.
  double j = 0.0;                           ///< (ASN(K1) + ASN(K2)) / 2
  uint64_t passes = 0;                      ///< Forward passes of the search.
  RiskCounts counts;                        ///< How its comparisons were settled.
};

/// Designs the calibrated plan of `lot`, inspecting at most `max_n` items
/// when given (a value of N or more, or none, leaves the plan unbounded; it
/// closes by N). The plan meets both asked risks (RiskLimit::asked of the two
/// levels) exactly, or the design ends kInfeasible with an empty plan and
/// least_max_n set. REQUIRES: `lot` corrected as the dialogue corrects it.
PlanDesign design_calibrated_plan(const LotParameters& lot, std::optional<int32_t> max_n,
                                  const CalibrationProgress& progress = {},
                                  CalibrationReport* report = nullptr);

/// J of a plan: the mean of its ASN at K1 and at K2, as evaluate_lot() gives them.
double mean_asn(const SamplingPlan& plan, int32_t K1, int32_t K2);

}  // namespace kestor
