// The least-items design: among the item-by-item plans that inspect at most M
// items and whose risks at K1 and K2 are at most those asked, a plan of
// least J = (ASN(K1) + ASN(K2)) / 2 as far as Lagrange multipliers reach it,
// and a certificate: a lower bound on the J of every plan of at most M items
// that meets the risks, randomised plans included.
//
// For multipliers l1, l2 >= 0 a backward induction over the states (n, d)
// finds the plan that minimises J + l1 alpha + l2 beta; its minimum, less
// l1 alpha_asked + l2 beta_asked, bounds J from below for every plan that
// meets the risks (a plan that meets them pays at most the subtracted terms
// for its risks). The multipliers are searched until the minimising plan
// meets both risks; the best plan met on the way is the design.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/plan.h"
#include "engine/plan_design.h"
#include "engine/plan_types.h"

namespace kestor {

/// The prices of the two risks in the Lagrange problem: l1 on alpha (the
/// risk at K1), l2 on beta (the risk at K2).
struct Multipliers {
  double l1 = 0.0;
  double l2 = 0.0;
};

/// What the backward pass chose at one count of a sample size.
enum class Choice : int8_t {
  kAccept,
  kGoOn,
  kReject,
  kNoLot,  ///< No lot of K1 or K2 nonconforming items produces the count.
};

/// A sample size whose choices do not read accept ... go on ... reject in
/// rising count, so that no plan row holds them.
struct RowOutOfForm {
  int32_t n = 0;
  int32_t first_count = 0;      ///< The count of choices[0].
  std::vector<Choice> choices;  ///< For the counts the plan can reach at n.
  Multipliers multipliers;      ///< Where the backward pass chose them.
};

/// The numbers of a sample size whose choices for the counts first_count,
/// first_count + 1, ... are `choices`, counts no lot produces left out: the
/// acceptance number is the largest accepting count, the rejection number
/// the smallest rejecting one, and a sample size where nothing goes on
/// closes, except where every count rejects, 0 among them: that row has
/// rejection number 0 and no acceptance number. Returns nothing when the
/// choices are not accept ... go on ... reject.
std::optional<PlanRow> read_plan_row(int32_t n, int32_t first_count,
                                     std::span<const Choice> choices);

/// How the design ended.
enum class OptimalEnd : int8_t {
  kFound,      ///< A plan of at most M items meets both risks.
  kNoPlan,     ///< The search met no plan of at most M items that meets both.
  kOutOfForm,  ///< A backward pass chose a row no plan row holds; see out_of_form.
};

struct OptimalDesign {
  OptimalEnd end = OptimalEnd::kNoPlan;
  int32_t max_n = 0;  ///< M: the plan is decided by sample size M at the latest.
  /// The plan, for kFound: it closes at M at the latest.
  PlanDesign design;
  double j = 0.0;  ///< (ASN(K1) + ASN(K2)) / 2 of the plan.
  double alpha = 0.0;
  double beta = 0.0;
  Multipliers multipliers;  ///< Where the plan was met.
  /// The certificate: no plan of at most M items that meets both risks, not
  /// even a randomised one, has J below this; +infinity when the
  /// multipliers show that none meets them.
  double bound_j = 0.0;
  Multipliers bound_multipliers;  ///< Where the bound was reached.
  RowOutOfForm out_of_form;       ///< For kOutOfForm.
  int64_t passes = 0;             ///< Backward passes run.
};

/// Designs the plan of least J that the multipliers reach among the
/// deterministic plans of at most `max_n` items whose risks hold.
/// REQUIRES: `params` corrected as the dialogue corrects them,
/// 2 <= max_n <= params.N.
OptimalDesign design_optimal_plan(const LotParameters& params, int32_t max_n);

/// The least of J + l1 alpha + l2 beta over the plans of at most `max_n`
/// items, deterministic or randomised (a randomised plan is a mixture of
/// deterministic ones, so it never goes below).
struct LagrangeMinimum {
  double plan_type = 0.0;  ///< Over the plans that judge no sample size below 2.
  double any_plan = 0.0;   ///< Over every plan, deciding at sample size 0 or 1 too.
};

/// The backward pass of the design at `m`. REQUIRES: 2 <= max_n <= params.N.
LagrangeMinimum lagrange_minimum(const LotParameters& params, int32_t max_n, Multipliers m);

/// A lower bound on J and where it was reached.
struct JBound {
  double j = 0.0;  ///< +infinity when no plan of at most M items meets the risks.
  Multipliers multipliers;
  /// The sample size the backward passes ran to: below M when the mass a
  /// plan can carry past it no longer moves the bound; the passes then let
  /// every state there go on at the price of one item, which keeps the bound
  /// a bound.
  int32_t horizon = 0;
  int64_t passes = 0;
};

/// How many states' facts (ln R, theta, the chances of the next item) a
/// search keeps from one backward pass to the next, some 12 MB: the passes
/// of a search visit much the same states, and a state's facts are the same
/// at every multiplier, so that a kept fact is the one the pass would work
/// out. States beyond it have theirs worked out in each pass.
inline constexpr std::size_t kKeptStates = std::size_t{1} << 18;

/// The largest certificate the multiplier search finds: no plan of at most
/// `max_n` items (max_n = N: no plan at all) that meets both risks of
/// `params`, randomised or not, has J below it. `start` seeds the search
/// (e.g. the multipliers of a design of the same lot); l1 = l2 = 0 lets it
/// choose. `kept_states` as kKeptStates says, which changes no bit of the
/// result. REQUIRES: `params` corrected, 2 <= max_n <= params.N.
JBound lower_bound_J(const LotParameters& params, int32_t max_n, Multipliers start = {},
                     std::size_t kept_states = kKeptStates);

/// True iff the plan closes and its risks hold exactly: P(reject | K1) at
/// most the alpha asked and P(accept | K2) at most the beta asked, as
/// RiskLimit::asked reads the levels, each settled by a pass with a proven
/// error bound and in exact integers where the bound cannot tell
/// (engine/plan_risks.h). REQUIRES: plan of params' lot.
bool meets_risks(const LotParameters& params, const SamplingPlan& plan);

}  // namespace kestor
