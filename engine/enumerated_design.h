// The least-items plan of a tiny lot by enumeration: every plan of the plan
// type that decides by sample size M, walked depth first with exact counts
// of orderings, and the one of least J whose exact risks hold.
//
// Each of the N! orderings of the lot is carried to the state its first n
// items reach; stepping from n to n + 1 splits a state's orderings exactly,
// as each holds the factor (N - n)!. At each sample size the counts the plan
// reaches are split into accepting, going on and rejecting ones in every
// way; the risks and the items are whole numbers of orderings, so the
// comparisons with the asked risks (RiskLimit::asked) are exact. A branch is
// cut as soon as a risk is passed or its items, with one more item for
// every ordering still open, reach the best plan's.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/plan.h"
#include "engine/plan_types.h"

namespace kestor {

/// The largest lot enumerated: its N! orderings fit in 64 bits and the
/// walk takes milliseconds.
inline constexpr int32_t kEnumeratedLotLimit = 12;

/// The plan of least J among the plans of at most `max_n` items whose exact
/// risks hold, when it has J below `below` (the J of a plan known to meet
/// them, or +infinity); nothing when no plan does. REQUIRES: `params`
/// corrected, params.N <= kEnumeratedLotLimit, 2 <= max_n <= params.N.
std::optional<SamplingPlan> least_j_plan(const LotParameters& params, int32_t max_n, double below);

}  // namespace kestor
