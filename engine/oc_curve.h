// The operating characteristic of a plan, worked out exactly for every
// number k of nonconforming items in the lot.
//
// Inspection draws items one at a time without replacement; after n items
// with d nonconforming the next one is nonconforming with probability
// (k - d) / (N - n). From sample size 2 on, each sample size judges its
// count: accept when d is at most its acceptance number, otherwise reject
// when d is at least its rejection number, otherwise go on. The recursion
// carries the probability of every undecided state (n, d) forward in double
// precision; nothing is simulated. The memory a lot takes is the plan's
// widest window of undecided counts, whatever the lot size.
//
// Lots of more than 2^20 items (kShortcutsAbove; a lot of 2^31 - 1 items
// may walk 10^9 sample sizes) take two shortcuts, and only they, so that
// every smaller lot is worked out as it always was:
//  - a run of sample sizes with the same numbers is taken in one move where
//    that is cheaper than draw by draw: within such a run no open count can
//    accept (counts only rise), so the counts it reaches follow the
//    hypergeometric law of the run's draws, and those that reach the
//    rejection number are rejected at the sample size where the negative
//    hypergeometric law puts them. A move never steps over the sample size
//    where the probability decided reaches a level of kDecidedLevels, nor
//    over the one whose tail is asked for, so the distribution of the
//    sample number stays exact to the sample size;
//  - the walk stops once less than kUndecidedCut of the lot's probability is
//    left undecided, and that probability counts as undecided: it bounds all
//    that the rest of the walk could still accept or reject. Without the cut
//    a lot far from K1 and K2 would carry a subnormal probability, which no
//    longer shrinks by rounding, to the plan's last sample size at a hundred
//    times the cost of a draw.
// Apart from those, only states whose probability has underflowed to 0 are
// dropped; and on a smaller lot a closing plan's walk ends once what is still
// open can no longer change a bit of any figure, which are then exactly
// those of the walk to the plan's last sample size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/plan.h"

namespace kestor {

/// The shares of lots whose sample number an evaluation gathers: the sample
/// size by which half of the lots, 90 %, 99 % and 99.9 % are decided.
inline constexpr std::array<double, 4> kDecidedLevels = {0.5, 0.9, 0.99, 0.999};
/// Indices into kDecidedLevels.
inline constexpr std::size_t kLevel50 = 0, kLevel90 = 1, kLevel99 = 2, kLevel999 = 3;
/// A percentile of the sample number that the lot's probability does not
/// reach within the plan.
inline constexpr int32_t kNotReached = -1;
/// How far below a level a cumulative probability may lie and still reach
/// it: the rounding of the evaluation, which works a probability that is
/// exactly the level (a tie) out a few units of the last place either side.
inline constexpr double kLevelTolerance = 1e-10;

/// True iff `cumulative` reaches `level`: cumulative >= level (1 -
/// kLevelTolerance).
inline bool reaches_level(double cumulative, double level) {
  return cumulative >= level * (1.0 - kLevelTolerance);
}

/// What the plan does with a lot holding k nonconforming items.
struct OcPoint {
  int32_t k = 0;  ///< The number of nonconforming items in the lot.
  double p_accept = 0.0;
  double p_reject = 0.0;
  /// The chance that the plan's last sample size passes without a decision
  /// (0 for a plan that closes).
  double p_undecided = 0.0;
  /// Expected items inspected until the decision; an undecided run counts
  /// the last sample size.
  double asn = 0.0;
  /// Average outgoing quality under rectifying inspection: rejected and
  /// undecided lots are inspected in full and cleared, accepted lots keep the
  /// nonconforming items not drawn; each nonconforming item found is replaced
  /// by a conforming one, so every lot keeps N items. E[(k - d) on
  /// acceptance] / N.
  double aoq = 0.0;
  /// Average total inspection: items inspected in accepted lots plus N for
  /// rejected and undecided lots.
  double ati = 0.0;
  /// The sample size after which the walk stopped with less than
  /// kUndecidedCut of the probability undecided, short of the plan's last
  /// sample size; 0 when it did not stop short.
  int32_t cut_at = 0;
  /// The probability left undecided there, part of p_undecided.
  double cut_mass = 0.0;
  /// The percentiles of the sample number at kDecidedLevels: the least n by
  /// which the lot is decided with probability reaching the level
  /// (reaches_level()), an undecided run counting the last sample size, as
  /// the ASN does; kNotReached where the probability falls short of the level
  /// even there.
  std::array<int32_t, kDecidedLevels.size()> decided_within = {kNotReached, kNotReached,
                                                               kNotReached, kNotReached};
  /// P(more than `beyond_n` items are inspected), for the sample size
  /// `beyond_n` the evaluation was asked to watch (the single sampling plan's
  /// n); 0 when it watched none.
  double p_beyond = 0.0;
};

/// The undecided probability below which a long walk stops.
inline constexpr double kUndecidedCut = 1e-300;
/// The lot size above which a walk takes its shortcuts.
inline constexpr int64_t kShortcutsAbove = int64_t{1} << 20;

/// What an evaluation gathers for one lot over the runs that end each way,
/// from which every figure of its OcPoint follows.
struct LotOutcome {
  int32_t k = 0;
  double accept = 0.0;     ///< P(accept).
  double reject = 0.0;     ///< P(reject).
  double undecided = 0.0;  ///< P(no decision by the last sample size).
  /// E[n on a decision]: the items inspected over the runs that accept or
  /// reject.
  double decided_items = 0.0;
  double accept_items = 0.0;     ///< E[n on acceptance].
  double accept_outgoing = 0.0;  ///< E[k - d on acceptance].
  int32_t cut_at = 0;            ///< As OcPoint::cut_at.
  double cut_mass = 0.0;         ///< As OcPoint::cut_mass, part of `undecided`.
  /// As OcPoint::decided_within and OcPoint::p_beyond.
  std::array<int32_t, kDecidedLevels.size()> decided_within = {kNotReached, kNotReached,
                                                               kNotReached, kNotReached};
  double p_beyond = 0.0;
};

/// The OcPoint of `outcome` for a lot of `lot_size` items under a plan whose
/// last sample size is `last_sample_size`: ASN, AOQ and ATI as OcPoint
/// defines them.
OcPoint oc_point(const LotOutcome& outcome, int64_t lot_size, int32_t last_sample_size);

/// Scratch storage of evaluate_lot(), reused from one k to the next: the
/// probabilities of the undecided counts before and after a draw, each as
/// long as the widest window of undecided counts met so far plus two, and the
/// factors and sums of a move over a run of sample sizes, as long as the
/// window plus a few dozen counts.
struct OcWorkspace {
  std::vector<double> before;
  std::vector<double> after;
  /// The factors of the law of a move's counts (rows, columns, spread), the
  /// same for the law of the draws that reach the rejection number, and the
  /// chances of each open count to stay below it or reach it in each law.
  std::vector<double> move[10];
  /// How far past the rejection number the last move's tails reached.
  int64_t tails[2] = {0, 0};
  /// How many runs of sample sizes the last evaluate_lot() took in one move.
  std::size_t moves = 0;
};

/// Called by evaluate_oc() on its calling thread after each block of lots it
/// evaluates, and once at the end with every lot done,
/// with the number of lots done and the number asked for.
using EvaluationProgress = std::function<void(std::size_t done, std::size_t total)>;

/// Evaluates the plan for a lot holding `k` nonconforming items, with the
/// shortcuts iff the lot has more than `shortcuts_above` items
/// (kShortcutsAbove unless a test moves it), and P(more than `beyond_n`
/// items) for a `beyond_n` > 0.
/// REQUIRES: 0 <= k <= plan.lot_size(), plan.last_sample_size() <= plan.lot_size().
OcPoint evaluate_lot(const SamplingPlan& plan, int32_t k, OcWorkspace& workspace,
                     int64_t shortcuts_above = kShortcutsAbove, int32_t beyond_n = 0);

/// Evaluates the plan for each k of `ks`; element i belongs to ks[i]. The
/// lots are shared out over `threads` threads (0: one per core); the result
/// does not depend on how many. Each point's p_beyond is P(more than
/// `beyond_n` items), for a `beyond_n` > 0.
/// REQUIRES: each k in 0..plan.lot_size().
std::vector<OcPoint> evaluate_oc(const SamplingPlan& plan, std::span<const int32_t> ks,
                                 unsigned threads = 0, const EvaluationProgress& progress = {},
                                 int32_t beyond_n = 0);

/// Evaluates the plan for every k from 0 to N; element k belongs to k.
std::vector<OcPoint> evaluate_oc(const SamplingPlan& plan, unsigned threads = 0);

/// The point of `k` among `points`.
/// REQUIRES: the points' k rise strictly and one of them is `k`.
const OcPoint& oc_point_at(std::span<const OcPoint> points, int32_t k);

}  // namespace kestor
