// One run of kestor-oc, computed once and read as data by both front doors,
// the command line and the page: the lot's parameters as corrected, with
// each correction; the plan designed; its evaluation, summary and verdict;
// the comparison plans; and the further lots drawn beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/corrections.h"
#include "engine/design.h"
#include "engine/evaluation.h"
#include "engine/plan_design.h"
#include "engine/single_plan.h"
#include "oc/command_line.h"
#include "oc/comparison.h"

namespace kestor {

/// One lot: its parameters as corrected, the plan designed for it and the
/// plan's evaluation at the lot's k.
struct LotRun {
  CorrectedParameters corrected;
  PlanDesign design;
  /// How the exact engine designed the plan, with its J and certificate;
  /// empty with --classic, which designs kestor's own plan. Its design has
  /// an empty plan: the plan is `design`'s.
  std::optional<DesignedPlan> designed;
  Evaluation evaluation;
  /// The exact single sampling plan of the lot's parameters, worked out
  /// once for the run's own lot: the evaluation's P(more than its n items)
  /// and the comparison read it. Empty ({0, 0}) for an --also lot and for a
  /// lot whose design found no plan.
  SinglePlan single;
  /// True iff the memory ran short while the lot was designed or evaluated:
  /// its design and evaluation are then empty. Only an --also lot is left so;
  /// the run's own lot ends the run with std::bad_alloc.
  bool out_of_memory = false;
  /// Where --p1 and --p2 gave the lot's K1 and K2: how.
  std::optional<CountsOfShares> shares;

  const LotParameters& params() const { return corrected.params; }
};

/// Everything a run works out.
struct OcRun {
  LotRun lot;
  /// The k the lot's evaluation was asked for, by rising k: those of --k
  /// alone (without the K1 and K2 the summary adds), else every k or the grid.
  std::vector<int32_t> asked_ks;
  /// With --compare: this plan beside the binomial and single plans.
  std::optional<Comparison> comparison;
  /// True iff --compare asked for the comparison and the memory ran short
  /// while it was worked out.
  bool comparison_out_of_memory = false;
  /// The --also lots, in their order. Each is corrected; it is designed and
  /// evaluated (its largest ASN and AOQL refined as the lot's are) unless
  /// the front door asks otherwise.
  std::vector<LotRun> also;
};

/// What a run tells while it works; every hook is optional. `lot` is 0 for
/// the lot of the run and i for the i-th --also lot.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  /// The lot's parameters are corrected (before its plan is designed).
  virtual void corrected(std::size_t /*lot*/, const CorrectedParameters& /*corrected*/) {}
  /// A design starts, and reaches a share `done` of its work now and then,
  /// sample size `n` where it walks the sample sizes in order (else 0).
  virtual void design_started(std::size_t /*lot*/, const LotParameters& /*params*/) {}
  virtual void design_progress(double /*done*/, int32_t /*n*/) {}
  /// A design has ended (before the lot is evaluated).
  virtual void designed(std::size_t /*lot*/, const PlanDesign& /*design*/) {}
  /// The run's own lot is being evaluated: `done` of `total` values of k.
  virtual void evaluation_progress(std::size_t /*done*/, std::size_t /*total*/) {}
  /// The run's own lot is evaluated and judged.
  virtual void evaluated(const LotRun& /*lot*/) {}
};

/// How a front door wants the run done.
struct RunOptions {
  /// Threads of the evaluation: 0 for one per core.
  unsigned threads = 0;
  /// True iff the --also lots are designed and evaluated (for their rows
  /// under the summary and their curves on the chart).
  bool design_also = true;
};

/// Corrects, designs, evaluates and compares as `command` asks. A design
/// that finds no plan within the largest sample size asked (kInfeasible)
/// ends the run there, before its evaluation: the run's lot, or the --also
/// lot, then holds it. Throws
/// std::bad_alloc when the memory runs short for the run's own lot; for the
/// comparison or an --also lot, the run goes on without it and says so.
/// REQUIRES: command.action is kRun.
OcRun run_oc(const OcCommand& command, RunObserver& observer, const RunOptions& options = {});

/// Works out the comparison of --compare for the evaluated lot of `run`, as
/// run_oc does with --compare; memory that runs short for it sets
/// comparison_out_of_memory instead. For a front door that shows the plan
/// before its comparison. REQUIRES: run.lot is designed and evaluated.
void add_comparison(OcRun& run);

/// The points of the k asked for (asked_ks), in that order: the rows of the
/// OC CSV file.
std::vector<OcPoint> asked_points(const OcRun& run);

}  // namespace kestor
