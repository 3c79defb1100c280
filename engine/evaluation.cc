// The summary and verdict of an evaluated plan.
#include "engine/evaluation.h"

#include <algorithm>
#include <utility>

namespace kestor {

OcSummary summarize_oc(const LotParameters& params, std::span<const OcPoint> points) {
  OcSummary s;
  const OcPoint& at_k1 = oc_point_at(points, params.K1);
  const OcPoint& at_k2 = oc_point_at(points, params.K2);
  s.actual_alpha = at_k1.p_reject;
  s.actual_beta = at_k2.p_accept;
  s.undecided_k1 = at_k1.p_undecided;
  s.undecided_k2 = at_k2.p_undecided;
  s.asn_k1 = at_k1.asn;
  s.asn_k2 = at_k2.asn;
  s.ati_k1 = at_k1.ati;
  // Values that differ only by the rounding of the evaluation are the same
  // value: the first k that comes within it of the largest is where the
  // largest is reached.
  constexpr double kRounding = 1e-10;
  auto first_largest = [&](double OcPoint::*field, double& value, int32_t& at) {
    double largest = 0.0;
    for (const OcPoint& point : points) largest = std::max(largest, point.*field);
    value = largest;
    at = 0;
    for (const OcPoint& point : points) {
      if (point.*field >= largest * (1.0 - kRounding)) {
        at = point.k;
        return;
      }
    }
  };
  first_largest(&OcPoint::asn, s.max_asn, s.max_asn_k);
  first_largest(&OcPoint::aoq, s.aoql, s.aoql_k);
  for (const OcPoint& point : points) {
    if (point.cut_at == 0) continue;
    ++s.cut_lots;
    s.cut_mass = std::max(s.cut_mass, point.cut_mass);
  }
  s.lots = points.size();
  s.every_k = points.size() == static_cast<std::size_t>(params.N) + 1;
  return s;
}

Evaluation judged(const LotParameters& params, int32_t last_sample_size,
                  std::vector<OcPoint> points) {
  Evaluation e;
  e.points = std::move(points);
  e.summary = summarize_oc(params, e.points);
  e.verdict = judge_risks(params, last_sample_size, e.points);
  return e;
}

Evaluation evaluate_plan(const LotParameters& params, const SamplingPlan& plan,
                         std::span<const int32_t> ks, unsigned threads,
                         const EvaluationProgress& progress) {
  return judged(params, plan.last_sample_size(), evaluate_oc(plan, ks, threads, progress));
}

}  // namespace kestor
