// A self-contained SVG chart of a plan and its operating characteristic:
// the plan's acceptance and rejection numbers against the sample size with
// the accept, continue and reject zones, the OC curve P(accept) against k
// with K1, K2 and the nominal risks marked, and the ASN curve.
#pragma once

#include <string>
#include <vector>

#include "engine/plan_types.h"
#include "engine/oc_curve.h"
#include "engine/plan_design.h"

namespace kestor {

/// The largest k the curves show: far enough past K2 that the OC curve has
/// settled near 0, at most N. Every k stays in the CSV.
/// REQUIRES: points.size() == params.N + 1.
int chart_k_limit(const LotParameters& params, const std::vector<OcPoint>& points);

/// The whole SVG document.
/// REQUIRES: points.size() == params.N + 1.
std::string oc_chart_svg(const LotParameters& params, const PlanDesign& design,
                         const std::vector<OcPoint>& points);

}  // namespace kestor
