// An evaluated plan: its operating characteristic at the k evaluated, the
// figures an engineer reads first, and the verdict on its risks, worked out
// once and read by every output (the summary, the CSV, the chart, the page).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan.h"
#include "engine/plan_types.h"
#include "engine/verdict.h"

namespace kestor {

/// How the largest ASN or the AOQL was found.
enum class LargestSearch : int8_t {
  /// As the largest over the points evaluated: every k, or the k asked for.
  kOverPoints,
  /// Refined around the best point of a grid of k (refine_largest()): the
  /// largest of the curve there, at the first k that reaches it.
  kRefined,
  /// Refined so, but the refinement stopped at its limit of work with the
  /// values still rising or still level with the largest: the largest found.
  kStopped,
};

/// The actual risks beside the nominal ones, the ASN at K1 and K2, the
/// largest ASN and the AOQL.
struct OcSummary {
  double actual_alpha = 0.0;  ///< P(reject | k = K1)
  double actual_beta = 0.0;   ///< P(accept | k = K2)
  double undecided_k1 = 0.0;  ///< P(undecided | k = K1)
  double undecided_k2 = 0.0;  ///< P(undecided | k = K2)
  double asn_k1 = 0.0;
  double asn_k2 = 0.0;
  double ati_k1 = 0.0;
  /// The percentiles of the sample number at K1 and K2
  /// (OcPoint::decided_within), and P(more than the single plan's n items).
  std::array<int32_t, kDecidedLevels.size()> within_k1{};
  std::array<int32_t, kDecidedLevels.size()> within_k2{};
  double beyond_k1 = 0.0;
  double beyond_k2 = 0.0;
  /// The largest ASN over k, at the smallest k that reaches it to the
  /// rounding of the evaluation (a flat ASN is reached at k = 0).
  int32_t max_asn_k = 0;
  double max_asn = 0.0;
  /// The largest AOQ over k, at the smallest k that reaches it likewise.
  double aoql = 0.0;
  int32_t aoql_k = 0;
  /// J: the mean of the ASN at K1 and at K2, what the designs make small.
  double mean_asn() const { return (asn_k1 + asn_k2) / 2.0; }
  /// How many values of k the largest ASN and the AOQL are taken over,
  /// before any refinement.
  std::size_t lots = 0;
  bool every_k = false;  ///< True iff those are every k = 0..N.
  LargestSearch max_asn_search = LargestSearch::kOverPoints;
  LargestSearch aoql_search = LargestSearch::kOverPoints;
  /// The further values of k that the refinement evaluated, for both.
  std::size_t refined_lots = 0;
  /// How many of the k evaluated stopped their walk below kUndecidedCut,
  /// and the largest probability left undecided so (counted as undecided).
  std::size_t cut_lots = 0;
  double cut_mass = 0.0;
  /// The largest 99th and 99.9th percentiles of the sample number
  /// (OcPoint::decided_within) over the k evaluated, none refined, each at
  /// the smallest k that has it; kNotReached where no k reaches the level.
  int32_t max_within_99 = kNotReached;
  int32_t max_within_99_k = 0;
  int32_t max_within_999 = kNotReached;
  int32_t max_within_999_k = 0;
  /// The largest P(more than the single plan's n items) over the k
  /// evaluated, at the smallest k that reaches it to the rounding.
  double max_beyond = 0.0;
  int32_t max_beyond_k = 0;
};

/// REQUIRES: the points' k rise strictly and include K1 and K2.
OcSummary summarize_oc(const LotParameters& params, std::span<const OcPoint> points);

/// A plan's points with their summary and verdict.
struct Evaluation {
  std::vector<OcPoint> points;  ///< By rising k, K1 and K2 among them.
  OcSummary summary;
  RiskVerdict verdict;
};

/// Summarizes and judges the points of a plan whose largest judged sample
/// size is `last_sample_size` (0 when it judges none).
/// REQUIRES: the points' k rise strictly and include K1 and K2.
Evaluation judged(const LotParameters& params, int32_t last_sample_size,
                  std::vector<OcPoint> points);

/// A plan's points at the k asked for, by rising k, in their order.
using LotEvaluator = std::function<std::vector<OcPoint>(std::span<const int32_t> ks)>;

/// The most values of k that refine_largest() evaluates between a grid
/// point and its neighbours; a wider gap is narrowed first, by kZoomPoints
/// evenly spaced k at a time around the best of them.
inline constexpr int32_t kRefineEveryK = 512;
inline constexpr int32_t kZoomPoints = 32;
/// The most values of k that refine_largest() evaluates for each of the two
/// maxima; past it the refinement stops.
inline constexpr std::size_t kRefineLimit = 16384;

/// Refines the largest ASN and the AOQL of `summary`, taken over `grid`,
/// the points of a grid of k of a lot of `lot_size` items, into the curve's
/// own: around the grid's best point, every k between its neighbours on the
/// grid (a gap wider than kRefineEveryK narrowed first around the best of
/// kZoomPoints k spread over it), then k by k beyond while the values still
/// rise, and below the first k that reaches the largest while the values
/// still reach it. `evaluate` gives the points of further k. The summary's
/// other figures stay the grid's. Nothing is done where the grid holds
/// every k.
/// REQUIRES: the grid's k rise strictly; `summary` is summarize_oc()'s of it.
void refine_largest(OcSummary& summary, std::span<const OcPoint> grid, int32_t lot_size,
                    const LotEvaluator& evaluate);

/// The same for the evaluation of `plan`, on `threads` threads.
void refine_largest(Evaluation& evaluation, const SamplingPlan& plan, unsigned threads = 0);

/// Evaluates `plan` at each k of `ks` and judges it; each point's p_beyond
/// is P(more than `single_n` items), the single sampling plan's n, for a
/// `single_n` > 0.
/// REQUIRES: the ks rise strictly, lie in 0..N and include K1 and K2.
Evaluation evaluate_plan(const LotParameters& params, const SamplingPlan& plan,
                         std::span<const int32_t> ks, unsigned threads = 0,
                         const EvaluationProgress& progress = {}, int32_t single_n = 0);

}  // namespace kestor
