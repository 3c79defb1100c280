// kestor-oc's chart of a plan and its operating characteristic, one
// self-contained SVG document: a header with the plan's figures and verdict
// above five panels, the plan's acceptance and rejection numbers against the
// sample size with the accept, continue and reject zones, the OC curve
// P(accept) against k with K1, K2 and the nominal risks marked (a risk worse
// than asked in red), the ASN curve, the AOQ curve with the AOQL marked and
// the ATI curve. Every curve's axis shows the fraction nonconforming p = k/N
// under k. Further plans (the comparison plans, other lots) add their OC, ASN
// and AOQ curves to the same panels, drawn against p so that lots of other
// sizes line up.
//
// The chart draws what it is given: the summary and the verdict are worked
// out by the run, which the summary prints too.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan_design.h"
#include "engine/plan_types.h"
#include "engine/verdict.h"
#include "oc/chart/layout.h"
#include "oc/run.h"

namespace kestor {

/// What the chart shows.
struct ChartInputs {
  const LotParameters& params;
  const PlanDesign& design;
  /// How the exact engine designed it; null for kestor's own search.
  const DesignedPlan* designed = nullptr;
  /// The plan's evaluation, by strictly rising k, K1 and K2 among them.
  const std::vector<OcPoint>& points;
  const OcSummary& summary;    ///< summarize_oc() of the points.
  const RiskVerdict& verdict;  ///< judge_risks() of the plan on the points.
  std::span<const ChartOverlay> overlays = {};
};

/// The SVG document and where it put its panels.
struct Chart {
  std::string svg;
  ChartLayout layout;
};

/// The chart of `in`; the curves join the points given.
Chart oc_chart(const ChartInputs& in);

/// The further curves of a run's chart: the comparison plans that have
/// lines (this plan's own row aside), then the --also lots.
std::vector<ChartOverlay> chart_overlays(const OcRun& run);

/// The chart of a run: its lot's plan and curves, with the comparison plans'
/// and the --also lots' curves beside them.
Chart oc_chart(const OcRun& run);

/// The legend entry of a further lot's plan: its five values.
std::string also_plan_name(const LotParameters& params);

}  // namespace kestor
