// The chart of a run: its lot's plan and curves, with the comparison plans'
// and the --also lots' curves beside them.
#pragma once

#include <string>
#include <vector>

#include "oc/oc_chart.h"
#include "oc/run.h"

namespace kestor {

/// The further curves of the run's chart: the comparison plans that have
/// lines (this plan's own row aside), then the --also lots.
std::vector<ChartOverlay> chart_overlays(const OcRun& run);

/// The chart of the run, the whole SVG document.
std::string oc_chart_svg(const OcRun& run);

}  // namespace kestor
