// The further plans of --also in words: a row of the comparison's table for
// each, under the summary, with the lot it was designed for and where its
// plan closes, so that what the chart draws beside this plan is also said.
#pragma once

#include <string>
#include <vector>

#include "oc/comparison.h"
#include "oc/run.h"

namespace kestor {

/// The rows of the --also lots, "also 1", "also 2", ... in their order; a
/// lot the memory did not hold is not defined.
std::vector<ComparedPlan> also_rows(const OcRun& run);

/// The table of also_rows() with a line on each lot and its plan, and the
/// shortfalls of each plan that has some; empty without --also lots. Each
/// line ends in '\n'.
std::string also_text(const OcRun& run);

}  // namespace kestor
