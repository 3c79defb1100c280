// The chart's top panel: the plan itself, the count d of nonconforming items
// found against the sample size n, coloured by what the plan does with each
// count (accept, go on, reject; counts above n cannot occur), with the
// acceptance and rejection numbers as step lines.
#pragma once

#include "engine/plan.h"
#include "oc/chart/layout.h"
#include "oc/chart/svg_writer.h"

namespace kestor {

/// Draws the plan panel of `plan` where `panel` (the plan panel of the
/// chart's layout) puts it, over the sample sizes the panel shows, and says
/// how far the plan goes on past them, at any k when `every_k` (every k was
/// evaluated), else at the k evaluated.
void plan_panel(Svg& svg, const PanelLayout& panel, const SamplingPlan& plan, bool every_k);

}  // namespace kestor
