// Wald's lines, the plan they make and its evaluation.
#include "engine/wald_plan.h"

#include <algorithm>
#include <cmath>

namespace kestor {

WaldLines wald_lines(const LotParameters& params) {
  WaldLines w;
  w.p1 = static_cast<double>(params.K1) / params.N;
  w.p2 = static_cast<double>(params.K2) / params.N;
  if (params.K2 == params.N) {
    w.undefined = WaldUndefined::kHighIsLot;
  } else if (params.alpha <= 0.0 && params.K1 > 0) {
    w.undefined = WaldUndefined::kAlphaZero;
  } else if (params.beta <= 0.0) {
    w.undefined = WaldUndefined::kBetaZero;
  }
  if (w.undefined != WaldUndefined::kNone) return w;
  if (w.zero_low()) {
    w.h1 = std::log(params.one_minus_alpha / params.beta) / -std::log1p(-w.p2);
    return w;
  }
  const double g1 = std::log(w.p2 / w.p1);
  const double g2 = std::log((1.0 - w.p1) / (1.0 - w.p2));
  const double G = g1 + g2;
  w.h1 = std::log(params.one_minus_alpha / params.beta) / G;
  w.h2 = std::log(params.one_minus_beta / params.alpha) / G;
  w.s = g2 / G;
  return w;
}

bool wald_decides_at_first_item(const WaldLines& lines) {
  // With p1 = 0 a nonconforming first item rejects.
  if (lines.zero_low()) return true;
  return std::floor(lines.s - lines.h1) >= 0.0 || std::ceil(lines.s + lines.h2) <= 1.0;
}

SamplingPlan wald_plan(const WaldLines& lines, int32_t lot_size, int32_t last) {
  SamplingPlan plan(lot_size);
  for (int32_t n = 2; n <= last; ++n) {
    if (lines.zero_low()) {
      PlanRow row{n, std::nullopt, 1};
      if (n >= lines.h1) row.acceptance = 0;
      plan.append(row);
      continue;
    }
    const double acceptance = std::floor(lines.s * n - lines.h1);
    const double rejection = std::ceil(lines.s * n + lines.h2);
    PlanRow row;
    if (acceptance >= 0.0) row.acceptance = static_cast<int32_t>(std::min<double>(acceptance, n));
    if (rejection <= n) row.rejection = static_cast<int32_t>(std::max(rejection, 0.0));
    plan.append(row);
  }
  return plan;
}

std::vector<OcPoint> evaluate_wald_plan(const WaldLines& lines, int32_t lot_size,
                                        std::span<const int32_t> ks, unsigned threads,
                                        int32_t beyond_n) {
  // A lot still open at the last sample size built is undecided there. When
  // that chance has underflowed to exactly 0 for every lot, or the lot's walk
  // stopped below the cut before the end, the sample sizes beyond it would
  // add nothing, so the plan is built out only as far as some lot needs it.
  int32_t last = std::min<int32_t>(lot_size, 4096);
  for (;;) {
    const SamplingPlan plan = wald_plan(lines, lot_size, last);
    std::vector<OcPoint> points;
    if (ks.empty()) {
      std::vector<int32_t> every(static_cast<std::size_t>(lot_size) + 1);
      for (std::size_t k = 0; k < every.size(); ++k) every[k] = static_cast<int32_t>(k);
      points = evaluate_oc(plan, every, threads, {}, beyond_n);
    } else {
      points = evaluate_oc(plan, ks, threads, {}, beyond_n);
    }
    const bool settled = std::all_of(points.begin(), points.end(), [](const OcPoint& p) {
      return p.p_undecided == 0.0 || p.cut_at > 0;
    });
    if (settled || last == lot_size) return points;
    last = static_cast<int32_t>(std::min<int64_t>(lot_size, int64_t{last} * 8));
  }
}

}  // namespace kestor
