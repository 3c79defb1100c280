// A self-contained SVG chart of a plan and its operating characteristic:
// the plan's acceptance and rejection numbers against the sample size with
// the accept, continue and reject zones, the OC curve P(accept) against k
// with K1, K2 and the nominal risks marked (a risk worse than asked in red),
// the ASN curve, the AOQ curve with the AOQL marked and the ATI curve. Every
// curve's axis shows the fraction nonconforming p = k/N under k. Further
// plans (the comparison plans, other lots) add their OC, ASN and AOQ curves
// to the same panels, drawn against p so that lots of other sizes line up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan_design.h"
#include "engine/plan_types.h"

namespace kestor {

/// The largest k the curves show: far enough past K2 that the OC curve has
/// settled near 0, at most N. Every k stays in the CSV.
/// REQUIRES: the points' k rise strictly and include K1 and K2.
int chart_k_limit(const LotParameters& params, const std::vector<OcPoint>& points);

/// A further plan's curves: its points by rising k, of k = 0..lot_size.
struct ChartOverlay {
  std::string name;  ///< Its entry in the legend.
  int32_t lot_size = 0;
  std::vector<OcPoint> points;
};

/// The legend entry of a further lot's plan: its five values.
std::string also_plan_name(const LotParameters& params);

/// The whole SVG document; the curves join the points given.
/// REQUIRES: the points' k rise strictly and include K1 and K2.
std::string oc_chart_svg(const LotParameters& params, const PlanDesign& design,
                         const std::vector<OcPoint>& points,
                         const std::vector<ChartOverlay>& overlays = {});

}  // namespace kestor
