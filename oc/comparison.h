// kestor-oc --compare: this plan beside the plans of every design, Wald's
// binomial item-by-item plan and the exact single sampling plan for the same
// lot and risks, all evaluated exactly on this lot, in one table.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/design.h"
#include "engine/evaluation.h"
#include "engine/plan_types.h"
#include "engine/single_plan.h"
#include "engine/verdict.h"
#include "engine/wald_plan.h"

namespace kestor {

/// One row of the table.
struct ComparedPlan {
  /// "this", a design ("sprt", "calibrated", "optimal", "optimal --max-n
  /// single"), "binomial" or "single".
  std::string name;
  /// True for the plans an engineer would otherwise use, the binomial and
  /// the single plan, which the chart draws beside this plan.
  bool in_use = false;
  /// False for a binomial plan whose lines are infinite, or a design that
  /// found no plan; `gap` says why.
  bool defined = true;
  std::string gap;
  /// The most items the plan inspects.
  int32_t largest_n = 0;
  /// At the k of this plan's points, when defined.
  Evaluation evaluation;
};

struct Comparison {
  WaldLines wald;
  SinglePlan single;
  /// this, sprt, calibrated, optimal, optimal --max-n single, binomial,
  /// single.
  std::vector<ComparedPlan> plans;
  /// No plan that meets both risks has J below this.
  double bound_j = 0.0;
};

/// Designs, evaluates and judges the other designs and both plans in use
/// at the k of this plan's evaluation `self` (`last_sample_size` its largest
/// judged sample size), which stands first in the table; `bound_j` is the
/// certificate over all plans, `single` the lot's exact single sampling
/// plan (exact_single_plan()), whose n every plan's P(more than n items)
/// is taken at.
Comparison compare_plans(const LotParameters& params, const Evaluation& self,
                         int32_t last_sample_size, double bound_j, const SinglePlan& single);

/// The table's header and a row for each of `plans`: J, the ASN at K1 and
/// K2, the largest ASN, the actual risks, the AOQL, the ATI at K1 and the
/// most items; a plan not defined has its gap in their place. Each line
/// ends in '\n'.
std::string comparison_rows(std::span<const ComparedPlan> plans);

/// The width of the table's name column: the longest name, at least 4.
std::size_t name_width(std::span<const ComparedPlan> plans);

/// The line under the table on a plan that falls short, its name padded to
/// `width`: "binomial falls short: ...", with the shortfalls of
/// verdict_notes(); empty for a plan that meets both risks or is not
/// defined.
std::string shortfall_line(const LotParameters& params, const ComparedPlan& plan,
                           std::size_t width);

/// The table, a line on each plan in use (and its shortfalls, if any), the
/// bound, and the one line on what this plan saves at K1; each line ends in
/// '\n'.
std::string comparison_text(const LotParameters& params, const Comparison& comparison);

/// That last line alone, without its line end: what this plan saves at K1
/// against the plans in use, or that it judges nothing to compare.
std::string comparison_saving(const LotParameters& params, const Comparison& comparison);

}  // namespace kestor
