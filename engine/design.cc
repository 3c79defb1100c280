// The designs of kestor-oc and their certificate.
#include "engine/design.h"

#include <algorithm>
#include <limits>

#include "engine/calibrated_design.h"
#include "engine/exact_search.h"
#include "engine/optimal_design.h"
#include "engine/single_plan.h"

namespace kestor {

std::optional<int32_t> resolved_max_n(const LotParameters& params, const DesignRequest& request) {
  int32_t m = 0;
  switch (request.max_n.kind) {
    case MaxN::Kind::kNone:
      return std::nullopt;
    case MaxN::Kind::kDefault:
      if (request.kind != DesignKind::kOptimal) return std::nullopt;
      // Twice the single plan's items cost the optimal plan a fraction of a
      // percent of J and bound the inspection.
      m = static_cast<int32_t>(
          std::min<int64_t>(2 * int64_t{exact_single_plan(params).n}, params.N));
      break;
    case MaxN::Kind::kSingle:
      m = exact_single_plan(params).n;
      break;
    case MaxN::Kind::kGiven:
      m = request.max_n.value;
      break;
  }
  m = std::max(m, 2);
  if (m >= params.N) return std::nullopt;
  return m;
}

Certificate certify(const LotParameters& params, std::optional<int32_t> max_n) {
  // J is never below 0, and fewer plans can only raise the least J.
  Certificate c;
  c.all_plans = std::max(0.0, lower_bound_J(params, params.N).j);
  if (max_n) c.within_max_n = std::max(c.all_plans, lower_bound_J(params, *max_n).j);
  return c;
}

DesignedPlan design_plan(const LotParameters& params, const DesignRequest& request,
                         const DesignProgress& progress) {
  DesignedPlan out;
  out.kind = request.kind;
  out.max_n = resolved_max_n(params, request);
  auto told = [&](double done) {
    if (progress) progress(done, 0);
  };
  switch (request.kind) {
    case DesignKind::kSprt:
      out.design = design_exact_plan(params, [&](int32_t n) {
        if (progress) progress(static_cast<double>(n) / params.N, n);
      });
      break;
    case DesignKind::kCalibrated:
      out.design = design_calibrated_plan(params, out.max_n, told);
      break;
    case DesignKind::kOptimal: {
      // The calibrated plan of the same M is a plan of at most M items too,
      // and on small lots it can beat what the multipliers reach.
      const int32_t m = out.max_n.value_or(params.N);
      const OptimalDesign optimal = design_optimal_plan(params, m);
      PlanDesign calibrated = design_calibrated_plan(params, out.max_n, told);
      double calibrated_j = std::numeric_limits<double>::infinity();
      if (calibrated.end != DesignEnd::kInfeasible) {
        calibrated_j = mean_asn(calibrated.plan, params.K1, params.K2);
      }
      if (optimal.end == OptimalEnd::kFound && optimal.j <= calibrated_j) {
        out.design = optimal.design;
      } else {
        out.design = std::move(calibrated);
      }
      break;
    }
  }
  if (out.design.end != DesignEnd::kInfeasible) {
    out.j = mean_asn(out.design.plan, params.K1, params.K2);
  }
  out.certificate = certify(params, out.max_n);
  return out;
}

}  // namespace kestor
