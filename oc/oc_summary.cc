// Summary figures and their text.
#include "oc/oc_summary.h"

#include <cstdio>

#include "engine/factor_ledger.h"
#include "oc/printed.h"

namespace kestor {


OcSummary summarize_oc(const PlanParameters& params, const std::vector<OcPoint>& points) {
  OcSummary s;
  const OcPoint& at_k1 = points[static_cast<std::size_t>(params.K1)];
  const OcPoint& at_k2 = points[static_cast<std::size_t>(params.K2)];
  s.actual_alpha = at_k1.p_reject;
  s.actual_beta = at_k2.p_accept;
  s.undecided_k1 = at_k1.p_undecided;
  s.undecided_k2 = at_k2.p_undecided;
  s.asn_k1 = at_k1.asn;
  s.asn_k2 = at_k2.asn;
  s.max_asn = points[0].asn;
  s.aoql = points[0].aoq;
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (points[k].asn > s.max_asn) {
      s.max_asn = points[k].asn;
      s.max_asn_k = static_cast<int>(k);
    }
    if (points[k].aoq > s.aoql) {
      s.aoql = points[k].aoq;
      s.aoql_k = static_cast<int>(k);
    }
  }
  return s;
}

std::string exhausted_capacity(const PlanDesign& design) {
  switch (design.exhausted) {
    case Exhausted::kFactorSlots:
      return printed("a second factor beyond the prime table on one side, n & d factors %d %d",
                     design.nfac, design.dfac);
    case Exhausted::kNumeratorWords:
      return printed("the numerator needs more than %d packed words, ick = %d",
                     FactorLedger::kWordsPerSide, FactorLedger::kWordsPerSide);
    case Exhausted::kDenominatorWords:
      return printed("the denominator needs more than %d packed words, jig = %d",
                     FactorLedger::kWordsPerSide, FactorLedger::kWordsPerSide);
    case Exhausted::kNone:
      break;
  }
  return "no capacity";
}

std::string design_outcome(const PlanDesign& design) {
  const SamplingPlan& plan = design.plan;
  const int last = plan.last_sample_size();
  switch (design.end) {
    case DesignEnd::kComplete: {
      const PlanStep& step = plan.step(last);
      if (step.acceptance == 0) {
        return printed(
            "The plan closes at sample size %d: accept with no nonconforming item, reject with "
            "%d or more.",
            last, step.rejection);
      }
      return printed(
          "The plan closes at sample size %d: accept with %d or fewer nonconforming, reject "
          "with %d or more.",
          last, step.acceptance, step.rejection);
    }
    case DesignEnd::kLotEnd:
      return printed(
          "The plan does not close by sample size %d, the whole lot: lots still open there "
          "count as undecided.",
          last);
    case DesignEnd::kExhausted: {
      std::string text = printed("The plan search ran out of capacity at sample size %d: %s.\n",
                                 design.abort_sample_size, exhausted_capacity(design).c_str());
      if (last == 0) return text + "No sample size was judged, so every lot stays undecided.";
      return text + printed(
                        "The evaluation covers sample sizes 2 to %d; lots still open there count "
                        "as undecided.",
                        last);
    }
  }
  return {};
}

std::string summary_text(const PlanParameters& p, const PlanDesign& design, const OcSummary& s) {
  std::string text;
  text += printed("Lot size N = %d, H(1): k <= %d, H(2): k >= %d, 1-alpha = %.6g, 1-beta = %.6g\n",
                  p.N, p.K1, p.K2, p.one_minus_alpha, p.one_minus_beta);
  text += printed("Reject K1 when SPR >= %.6f, accept K1 when SPR <= %.6f.\n", p.reject_limit,
                  p.accept_limit);
  text += design_outcome(design) + "\n\n";
  const std::string alpha_label = printed("alpha = P(reject | k = %d)", p.K1);
  const std::string beta_label = printed("beta  = P(accept | k = %d)", p.K2);
  text += printed("%-30s %12s  %12s\n", "", "nominal", "actual");
  text += printed("%-30s %12.6g  %12.6g\n", alpha_label.c_str(), p.alpha, s.actual_alpha);
  text += printed("%-30s %12.6g  %12.6g\n", beta_label.c_str(), p.beta, s.actual_beta);
  if (s.undecided_k1 > 0.0 || s.undecided_k2 > 0.0) {
    text += printed("P(undecided) at k = %d: %.6g, at k = %d: %.6g\n", p.K1, s.undecided_k1, p.K2,
                    s.undecided_k2);
  }
  text += "\n";
  text += printed("ASN at k = K1 = %d: %.4f\n", p.K1, s.asn_k1);
  text += printed("ASN at k = K2 = %d: %.4f\n", p.K2, s.asn_k2);
  text += printed("Largest ASN: %.4f at k = %d\n", s.max_asn, s.max_asn_k);
  text += printed("AOQL: %.6f at k = %d\n", s.aoql, s.aoql_k);
  return text;
}

}  // namespace kestor
