// The run of kestor-oc.
#include "oc/run.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/classic_design.h"
#include "oc/k_grid.h"

namespace kestor {

namespace {

/// The one search that designs every plan of the run, --also plans
/// included: kestor's classic one with --classic, else the design asked.
void design_lot(const OcCommand& command, std::size_t index, LotRun& lot, RunObserver& observer) {
  const LotParameters& params = lot.params();
  observer.design_started(index, params);
  if (command.classic) {
    lot.design = design_classic_plan(classic_parameters(params));
  } else {
    lot.designed = design_plan(params, command.design,
                               [&](double done, int32_t n) { observer.design_progress(done, n); });
    // One copy of the plan, which may take tens of megabytes: the lot's.
    lot.design = std::move(lot.designed->design);
    SamplingPlan plan = std::move(lot.design.plan);
    lot.designed->design = lot.design;
    lot.design.plan = std::move(plan);
  }
  observer.designed(index, lot.design);
}

}  // namespace

OcRun run_oc(const OcCommand& command, RunObserver& observer, const RunOptions& options) {
  OcRun run;
  LotRun& lot = run.lot;
  lot.corrected = corrected_parameters(command.raw, least_low_number(command));
  lot.shares = command.shares;
  observer.corrected(0, lot.corrected);
  const LotParameters& params = lot.params();
  design_lot(command, 0, lot, observer);
  // The exact single plan, which the evaluation, the summary and the
  // comparison read, worked out once.
  lot.single = exact_single_plan(params);
  if (lot.design.end == DesignEnd::kInfeasible) return run;

  // The lots asked for with --k, and K1 and K2, which the summary reads;
  // else every k or the grid.
  std::vector<int32_t> ks;
  if (command.ks_given) {
    run.asked_ks = command.ks;
    ks = command.ks;
    ks.push_back(params.K1);
    ks.push_back(params.K2);
    std::sort(ks.begin(), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
  } else {
    ks = evaluation_lots(params);
    run.asked_ks = ks;
  }
  lot.evaluation = evaluate_plan(
      params, lot.design.plan, ks, options.threads,
      [&](std::size_t done, std::size_t total) { observer.evaluation_progress(done, total); },
      lot.single.n);
  // The grid's largest ASN and AOQL refined into the curve's own; the k of
  // --k are the lots asked for and no more.
  if (!command.ks_given) refine_largest(lot.evaluation, lot.design.plan, options.threads);
  observer.evaluated(lot);

  if (command.compare) add_comparison(run);

  for (std::size_t i = 0; i < command.also.size(); ++i) {
    LotRun other;
    other.corrected = corrected_parameters(command.also[i].raw, least_low_number(command));
    other.shares = command.also[i].shares;
    observer.corrected(i + 1, other.corrected);
    if (options.design_also) {
      const LotParameters& q = other.params();
      try {
        design_lot(command, i + 1, other, observer);
        if (other.design.end == DesignEnd::kInfeasible) {
          run.also.push_back(std::move(other));
          return run;
        }
        other.single = exact_single_plan(q);
        other.evaluation = evaluate_plan(q, other.design.plan, evaluation_lots(q), options.threads,
                                         {}, other.single.n);
        // Its row of the --also table gives its own largest ASN and AOQL,
        // as the summary does for this lot.
        refine_largest(other.evaluation, other.design.plan, options.threads);
      } catch (const std::bad_alloc&) {
        other.design = PlanDesign();
        other.designed.reset();
        other.evaluation = Evaluation();
        other.out_of_memory = true;
      }
    }
    run.also.push_back(std::move(other));
  }
  return run;
}

void add_comparison(OcRun& run) {
  const LotRun& lot = run.lot;
  try {
    const double bound = lot.designed ? lot.designed->certificate.all_plans
                                      : certify(lot.params(), std::nullopt).all_plans;
    run.comparison = compare_plans(lot.params(), lot.evaluation, lot.design.plan.last_sample_size(),
                                   bound, lot.single);
  } catch (const std::bad_alloc&) {
    run.comparison_out_of_memory = true;
  }
}

std::vector<OcPoint> asked_points(const OcRun& run) {
  std::vector<OcPoint> rows;
  rows.reserve(run.asked_ks.size());
  for (const int32_t k : run.asked_ks) rows.push_back(oc_point_at(run.lot.evaluation.points, k));
  return rows;
}

}  // namespace kestor
