// The exact plan search for a lot of any size a 32-bit count holds: the same
// sequential ratio test as the classic search, with every decision settled
// exactly, for 2 <= N <= 2^31 - 1.
//
// For each sample size n = 2, 3, ..., with R(n, d) = h(d; n, K2) / h(d; n, K1)
// the exact ratio of the hypergeometric probabilities and A, B the limits
// (the same doubles the classic search uses, compared as the exact
// rationals they are):
//  - the acceptance number a(n) is the largest d with R(n, d) <= B;
//  - the rejection number r(n) is the smallest d with R(n, d) > B and
//    R(n, d) >= A;
//  - R is +infinity where only h(d; n, K1) is 0 (the count rejects), 0 where
//    only h(d; n, K2) is 0; where both are 0 a count above K1 rejects and
//    any other accepts.
// The plan is complete at the first n with r(n) = a(n) + 1, at n = N at the
// latest.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/plan_design.h"
#include "engine/plan_types.h"

namespace kestor {

/// Called now and then during a long design with the sample size reached.
using SearchProgress = std::function<void(int32_t n)>;

/// How the comparisons of a design were settled: by the value carried
/// along and its error bound; where that bound could not tell the side of
/// the limit, by a double-word value worked out from an anchor of the path;
/// where that could not either (a ratio equal to a limit, or all but), in
/// exact integers.
struct ExactSearchCounts {
  uint64_t fast = 0;
  uint64_t refined = 0;
  uint64_t exact = 0;
};

/// The error bound of the value a probe carries, per move: kTight, about
/// 2^-100, which the arithmetic holds; kLoose, 2^-51, as if the value were a
/// plain double, which hands the near ties to the second look and the exact
/// integers (for tests of those).
enum class CarriedBound : uint8_t { kTight, kLoose };

/// Designs the plan of `params`; the design always ends complete. Adds the
/// design's comparisons to `counts` when given. With `last` below N, the
/// search stops after sample size `last`: the plan holds the rows up to it
/// and ends kLotEnd where none of them closes.
/// REQUIRES: `params` corrected as the dialogue corrects them; last >= 2.
PlanDesign design_exact_plan(const LotParameters& params, const SearchProgress& progress = {},
                             ExactSearchCounts* counts = nullptr,
                             std::optional<int32_t> last = std::nullopt,
                             CarriedBound bound = CarriedBound::kTight);

}  // namespace kestor
