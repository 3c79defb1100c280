// The plan as an inspector applies it: the acceptance and rejection numbers
// of every sample size, designed by the plan search of kestor and captured
// sample size by sample size, without console or report output.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/factor_ledger.h"
#include "engine/plan_types.h"

namespace kestor {

/// The numbers of one sample size, as the plan report shows them:
/// kNoAcceptance or kNoRejection where the sample size has none.
struct PlanStep {
  int16_t acceptance = kNoAcceptance;
  int16_t rejection = kNoRejection;
};

/// Acceptance and rejection numbers for the sample sizes 2 to
/// last_sample_size(); sample size 1 is never judged.
struct SamplingPlan {
  int16_t lot_size = 0;
  std::vector<PlanStep> steps;  ///< steps[i] belongs to sample size i + 2.

  /// The largest sample size the plan judges; 0 when it judges none.
  int last_sample_size() const { return steps.empty() ? 0 : static_cast<int>(steps.size()) + 1; }
  /// REQUIRES: 2 <= n <= last_sample_size().
  const PlanStep& step(int n) const { return steps[static_cast<std::size_t>(n - 2)]; }
  /// True iff at the last sample size every count either accepts or rejects.
  bool complete() const;
};

/// How the design ended.
enum class DesignEnd : int8_t {
  kComplete,   ///< The plan closes at its last sample size.
  kLotEnd,     ///< Sample size N passed without the plan closing.
  kExhausted,  ///< A capacity of the ratio arithmetic ran out.
};

struct PlanDesign {
  SamplingPlan plan;
  DesignEnd end = DesignEnd::kComplete;
  /// Which capacity ran out, for kExhausted; kNone otherwise.
  Exhausted exhausted = Exhausted::kNone;
  /// For kExhausted: the search's sample size when the capacity ran out, the
  /// one kestor's plan report marks (1 before the first judged sample size).
  /// The plan holds it only when the capacity ran out on the way to the next.
  int abort_sample_size = 0;
  /// The ledger's slots for factors beyond the prime table at the end.
  int16_t nfac = 1;
  int16_t dfac = 1;
};

/// Runs the plan search of kestor over `params` and captures the numbers of
/// every sample size whose defect loop has finished, up to sample size N.
/// REQUIRES: `params` corrected as the dialogue corrects them.
PlanDesign design_plan(const PlanParameters& params);

}  // namespace kestor
