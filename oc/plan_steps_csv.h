// The plan's steps as CSV: the header and columns of the plan table
// (plan_csv.h), with a row only where a number changes, each row holding
// until the next. A plan of a large lot runs to hundreds of thousands of
// sample sizes but changes its numbers at a few hundred: this is the table a
// person reads or prints.
#pragma once

#include <string>

#include "engine/plan.h"

namespace kestor {

/// The whole file: the header and one row for each of plan.steps().
std::string plan_steps_csv(const SamplingPlan& plan);

}  // namespace kestor
