// The summary in words.
#include "oc/oc_summary.h"

#include <algorithm>
#include <cstdio>

#include "engine/factor_ledger.h"
#include "text/format.h"

namespace kestor {

std::string exhausted_capacity(const PlanDesign& design) {
  switch (design.exhausted) {
    case Exhausted::kFactorSlots:
      return formatted("a second factor beyond the prime table on one side, n & d factors %d %d",
                       {design.nfac, design.dfac});
    case Exhausted::kNumeratorWords:
      return formatted("the numerator needs more than %d packed words, ick = %d",
                       {FactorLedger::kWordsPerSide, FactorLedger::kWordsPerSide});
    case Exhausted::kDenominatorWords:
      return formatted("the denominator needs more than %d packed words, jig = %d",
                       {FactorLedger::kWordsPerSide, FactorLedger::kWordsPerSide});
    case Exhausted::kNone:
      break;
  }
  return "no capacity";
}

std::string design_outcome(const PlanDesign& design, OutcomeForm form) {
  const SamplingPlan& plan = design.plan;
  const int32_t last = plan.last_sample_size();
  const bool brief = form == OutcomeForm::kBrief;
  switch (design.end) {
    case DesignEnd::kComplete: {
      const PlanRow step = plan.last_row();
      std::string text = formatted("The plan closes at sample size %d", {last});
      if (brief) {
        return text +
               formatted(" (accept d <= %d, reject d >= %d).", {*step.acceptance, *step.rejection});
      }
      if (step.acceptance == 0) {
        return text + formatted(": accept with no nonconforming item, reject with %d or more.",
                                {*step.rejection});
      }
      return text + formatted(": accept with %d or fewer nonconforming, reject with %d or more.",
                              {*step.acceptance, *step.rejection});
    }
    case DesignEnd::kLotEnd: {
      std::string text =
          formatted("The plan does not close by sample size %d, the whole lot", {last});
      return text + (brief ? "." : ": lots still open there count as undecided.");
    }
    case DesignEnd::kExhausted: {
      std::string text = formatted("The plan search ran out of capacity at sample size %d",
                                   {design.abort_sample_size});
      if (brief) {
        if (last == 0) return text + ": no sample size judged.";
        return text + formatted(": the plan covers sample sizes 2 to %d.", {last});
      }
      text += formatted(": %s.\n", {exhausted_capacity(design).c_str()});
      if (last == 0) return text + "No sample size was judged, so every lot stays undecided.";
      return text + formatted(
                        "The evaluation covers sample sizes 2 to %d; lots still open there count "
                        "as undecided.",
                        {last});
    }
  }
  return {};
}

std::string exhausted_note(const PlanDesign& design) {
  const int32_t last = design.plan.last_sample_size();
  std::string text =
      formatted("kestor-oc: the plan search ran out of capacity at sample size %d: %s; ",
                {design.abort_sample_size, exhausted_capacity(design).c_str()});
  if (last == 0) return text + "no sample size was judged\n";
  return text + formatted("evaluating sample sizes 2 to %d\n", {last});
}

std::string summary_text(const LotParameters& p, const PlanDesign& design, const OcSummary& s) {
  std::string text;
  text += formatted("Lot size N = %d, H(1): k <= %d, H(2): k >= %d, 1-alpha = %lf, 1-beta = %lf\n",
                    {p.N, p.K1, p.K2, p.one_minus_alpha, p.one_minus_beta});
  text += formatted("Reject K1 when SPR >= %lf, accept K1 when SPR <= %lf.\n",
                    {p.reject_limit, p.accept_limit});
  text += design_outcome(design) + "\n\n";
  std::string alpha_label = formatted("alpha = P(reject | k = %d)", {p.K1});
  std::string beta_label = formatted("beta  = P(accept | k = %d)", {p.K2});
  // The label column is 30 wide, wider where a count of many digits needs it.
  const std::size_t column = std::max<std::size_t>({30, alpha_label.size(), beta_label.size()});
  alpha_label.resize(column, ' ');
  beta_label.resize(column, ' ');
  text += formatted("%s %12s  %12s\n", {std::string(column, ' ').c_str(), "nominal", "actual"});
  text += formatted("%s %12.6g  %12.6g\n", {alpha_label.c_str(), p.alpha, s.actual_alpha});
  text += formatted("%s %12.6g  %12.6g\n", {beta_label.c_str(), p.beta, s.actual_beta});
  if (s.undecided_k1 > 0.0 || s.undecided_k2 > 0.0) {
    text += formatted("P(undecided) at k = %d: %.6g, at k = %d: %.6g\n",
                      {p.K1, s.undecided_k1, p.K2, s.undecided_k2});
  }
  text += "\n";
  text += formatted("ASN at k = K1 = %d: %.4f\n", {p.K1, s.asn_k1});
  text += formatted("ASN at k = K2 = %d: %.4f\n", {p.K2, s.asn_k2});
  text += formatted("Largest ASN: %.4f at k = %d\n", {s.max_asn, s.max_asn_k});
  text += formatted("AOQL: %.6f at k = %d\n", {s.aoql, s.aoql_k});
  if (!s.every_k) {
    text += formatted(
        "The largest ASN and the AOQL are over the %d values of k evaluated, not "
        "every k = 0..%d.\n",
        {static_cast<int64_t>(s.lots), p.N});
  }
  if (s.cut_lots > 0) {
    text += formatted(
        "At %d of the values of k the evaluation stopped once less than %g of the lot's "
        "probability was still undecided (at most %.6g); that probability counts as "
        "undecided.\n",
        {static_cast<int64_t>(s.cut_lots), kUndecidedCut, s.cut_mass});
  }
  return text;
}

}  // namespace kestor
