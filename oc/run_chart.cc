// The chart of a run.
#include "oc/run_chart.h"

namespace kestor {

std::vector<ChartOverlay> chart_overlays(const OcRun& run) {
  std::vector<ChartOverlay> overlays;
  if (run.comparison) {
    const std::vector<ComparedPlan>& plans = run.comparison->plans;
    // Starts at 1 because row 0 is this plan's own, whose curve the chart already takes from the
    // run's lot.
    for (std::size_t i = 1; i < plans.size(); ++i) {
      if (plans[i].defined) {
        overlays.push_back({plans[i].name, run.lot.params().N, plans[i].evaluation.points});
      }
    }
  }
  // Each overlay carries its own lot's N, since an --also lot may differ in size from the run's
  // lot.
  for (const LotRun& other : run.also) {
    overlays.push_back({also_plan_name(other.params()), other.params().N, other.evaluation.points});
  }
  return overlays;
}

std::string oc_chart_svg(const OcRun& run) {
  return oc_chart_svg(run.lot.params(), run.lot.design, run.lot.evaluation.points,
                      chart_overlays(run));
}

}  // namespace kestor
