// The figures an engineer reads first: the actual risks beside the nominal
// ones, the ASN at K1 and K2, the largest ASN and the AOQL.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan_design.h"
#include "engine/plan_types.h"

namespace kestor {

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
  int max_asn_k = 0;
  double max_asn = 0.0;
  /// The largest AOQ over k, at the smallest k that reaches it likewise.
  double aoql = 0.0;
  int aoql_k = 0;
  /// How many values of k the largest ASN and the AOQL are taken over.
  std::size_t lots = 0;
  bool every_k = false;  ///< True iff those are every k = 0..N.
};

/// REQUIRES: the points' k rise strictly and include K1 and K2.
OcSummary summarize_oc(const LotParameters& params, const std::vector<OcPoint>& points);

/// How the design ended, in one sentence: where the plan closes, or that it
/// runs to the end of the lot, or which capacity ran out and which sample
/// sizes the evaluation covers.
std::string design_outcome(const PlanDesign& design);

/// Which capacity ran out, for a design that ended with kExhausted.
std::string exhausted_capacity(const PlanDesign& design);

/// The summary for standard output, several lines, each ending in '\n'.
std::string summary_text(const LotParameters& params, const PlanDesign& design,
                         const OcSummary& summary);

}  // namespace kestor
