// An evaluated plan: its operating characteristic at the k evaluated, the
// figures an engineer reads first, and the verdict on its risks, worked out
// once and read by every output (the summary, the CSV, the chart, the page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan.h"
#include "engine/plan_types.h"
#include "engine/verdict.h"

namespace kestor {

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
  /// The largest ASN over k, at the smallest k that reaches it to the
  /// rounding of the evaluation (a flat ASN is reached at k = 0).
  int32_t max_asn_k = 0;
  double max_asn = 0.0;
  /// The largest AOQ over k, at the smallest k that reaches it likewise.
  double aoql = 0.0;
  int32_t aoql_k = 0;
  /// How many values of k the largest ASN and the AOQL are taken over.
  std::size_t lots = 0;
  bool every_k = false;  ///< True iff those are every k = 0..N.
  /// How many of the k evaluated stopped their walk below kUndecidedCut,
  /// and the largest probability left undecided so (counted as undecided).
  std::size_t cut_lots = 0;
  double cut_mass = 0.0;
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

/// Evaluates `plan` at each k of `ks` and judges it.
/// REQUIRES: the ks rise strictly, lie in 0..N and include K1 and K2.
Evaluation evaluate_plan(const LotParameters& params, const SamplingPlan& plan,
                         std::span<const int32_t> ks, unsigned threads = 0,
                         const EvaluationProgress& progress = {});

}  // namespace kestor
