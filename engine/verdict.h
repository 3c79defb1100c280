// The verdict on a plan's risks: every way an evaluated plan falls short of
// what was asked of it, worked out from its operating characteristic alone.
//
// A risk is worse than asked when its actual value exceeds the nominal one by
// more than kRiskTolerance: the evaluation is exact up to the rounding of
// doubles, so a plan that meets a risk to the last bits is not blamed for it.
// A plan can meet both risks on paper and still fail the user: a plan that
// never rejects shows an actual alpha of 0, and lots it leaves undecided
// count neither as accepted nor as rejected. Those shortfalls are judged on
// their own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/oc_curve.h"
#include "engine/plan.h"
#include "engine/plan_types.h"

namespace kestor {

/// How far an actual risk may exceed its nominal value and still meet it.
inline constexpr double kRiskTolerance = 1e-12;

/// The shortfalls of one plan. A plan that judges no sample size never
/// accepts, never rejects and leaves every lot undecided: all four hold.
struct RiskVerdict {
  double actual_alpha = 0.0;    ///< P(reject | K1)
  double actual_beta = 0.0;     ///< P(accept | K2)
  bool alpha_worse = false;     ///< actual_alpha > alpha + kRiskTolerance
  bool beta_worse = false;      ///< actual_beta > beta + kRiskTolerance
  bool judged_nothing = false;  ///< The plan judges no sample size.
  bool never_rejects = false;   ///< P(reject) is 0 for every k evaluated.
  bool never_accepts = false;   ///< P(accept) is 0 for every k evaluated.
  /// Some k evaluated leaves lots undecided with a probability above
  /// kRiskTolerance.
  bool undecided = false;
  double undecided_k1 = 0.0;
  double undecided_k2 = 0.0;
  double largest_undecided = 0.0;   ///< The largest P(undecided) over k...
  int32_t largest_undecided_k = 0;  ///< ...at the smallest k that has it.

  /// True iff the plan falls short in no way at all.
  bool meets() const {
    return !alpha_worse && !beta_worse && !judged_nothing && !never_rejects && !never_accepts &&
           !undecided;
  }
};

/// How far `actual` exceeds `nominal`, as a share of `nominal`; nothing for
/// a nominal risk of 0, of which any excess is no share at all.
std::optional<double> relative_excess(double actual, double nominal);

/// Judges `plan` by its evaluation, the points of the k evaluated.
/// REQUIRES: the points' k rise strictly and include K1 and K2.
RiskVerdict judge_risks(const LotParameters& params, const SamplingPlan& plan,
                        std::span<const OcPoint> points);

/// The same for a plan known by its largest judged sample size alone (0 when
/// it judges none), such as a plan that is evaluated without being built.
RiskVerdict judge_risks(const LotParameters& params, int32_t last_sample_size,
                        std::span<const OcPoint> points);

}  // namespace kestor
