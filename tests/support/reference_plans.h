// The reference plans: answers whose plans are known apart from the program,
// with the numbers of their sample sizes and how their search ends. The plan
// search, the classic design and the plan report are each held to the same
// table.
//
// The numbers are those of the plan reports that the reference model in
// tests/reference/ writes (its golden runs under tests/golden/ where a plan
// has one, and the example in doc/examples/ for the lot of 100): a sample
// size has the numbers of the last report row at or before it, and the row
// of a capacity abort, taken from the state in the middle of a sample size,
// gives none. Where the model's detail report shows a defect loop cut short
// by the abort, that sample size is not among the known ones.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "engine/factor_ledger.h"
#include "engine/plan_types.h"

namespace kestor::testing {

/// How the classic search of a reference plan ends.
enum class ReferenceEnd {
  kCloses,       ///< The last known sample size closes the plan.
  kCapacity,     ///< The ratio arithmetic runs out of a capacity.
  kNeverCloses,  ///< A lies above the infinite ratio: nothing impossible under K1 rejects.
};

/// Sample sizes `from` to `to` with the same numbers; -1 where a sample size
/// has no acceptance or no rejection number.
struct PlanRun {
  int from, to;
  int acceptance, rejection;
};

struct ReferencePlan {
  const char* name;  ///< The golden scenario's name where there is one.
  int N, K1, K2;
  double one_minus_alpha, one_minus_beta;
  ReferenceEnd end;
  /// For kCapacity: the capacity and the search's sample size when it ran
  /// out (1 before the first sample size); kNone and 0 otherwise.
  Exhausted capacity;
  int abort_sample_size;
  /// Every sample size from 2 to the last known one, by rising size: to the
  /// closing one, to the last whose defect loop finished before an abort,
  /// or to N for a plan that never closes.
  std::vector<PlanRun> known;

  PlanParameters parameters() const;
  /// The last known sample size; 0 when none is known.
  int last_known() const { return known.empty() ? 0 : known.back().to; }
};

/// One entry per sample size, from the runs.
struct KnownRow {
  int n;
  int acceptance, rejection;  ///< -1: none
  bool operator==(const KnownRow&) const = default;
};
std::vector<KnownRow> known_rows(const ReferencePlan& plan);
std::ostream& operator<<(std::ostream& os, const KnownRow& row);

const std::vector<ReferencePlan>& reference_plans();
/// The plan named `name`; aborts when there is none.
const ReferencePlan& reference_plan(std::string_view name);

}  // namespace kestor::testing
