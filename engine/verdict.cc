// The verdict on a plan's risks.
#include "engine/verdict.h"

namespace kestor {

std::optional<double> relative_excess(double actual, double nominal) {
  // The negated test also turns away a NaN nominal, which `nominal <= 0.0` would let through.
  // Otherwise 0.06 against 0.05 gives 0.2, a fifth over.
  if (!(nominal > 0.0)) return std::nullopt;
  return (actual - nominal) / nominal;
}

RiskVerdict judge_risks(const LotParameters& params, const SamplingPlan& plan,
                        std::span<const OcPoint> points) {
  return judge_risks(params, plan.last_sample_size(), points);
}

// One pass over the points, in any order. The risks are read only where a point's k equals K1 or
// K2, so `points` must include both; otherwise those fields keep their initial values.
RiskVerdict judge_risks(const LotParameters& params, int32_t last_sample_size,
                        std::span<const OcPoint> points) {
  RiskVerdict v;
  bool rejects = false;
  bool accepts = false;
  for (const OcPoint& point : points) {
    const int32_t k = point.k;
    if (k == params.K1) {
      v.actual_alpha = point.p_reject;
      v.undecided_k1 = point.p_undecided;
    }
    if (k == params.K2) {
      v.actual_beta = point.p_accept;
      v.undecided_k2 = point.p_undecided;
    }
    rejects = rejects || point.p_reject > 0.0;
    accepts = accepts || point.p_accept > 0.0;
    // Strictly greater, so among equal maxima the first point's k is kept.
    if (point.p_undecided > v.largest_undecided) {
      v.largest_undecided = point.p_undecided;
      v.largest_undecided_k = k;
    }
  }
  v.alpha_worse = v.actual_alpha > params.alpha + kRiskTolerance;
  v.beta_worse = v.actual_beta > params.beta + kRiskTolerance;
  v.judged_nothing = last_sample_size == 0;
  // Judged over the given points alone: an empty span sets both flags.
  v.never_rejects = !rejects;
  v.never_accepts = !accepts;
  v.undecided = v.largest_undecided > kRiskTolerance;
  return v;
}

}  // namespace kestor
