// The summary in words.
#include "oc/oc_summary.h"

#include <algorithm>
#include <cstdio>

#include "engine/factor_ledger.h"
#include "oc/command_line.h"
#include "oc/sample_number_text.h"
#include "text/figure.h"
#include "text/format.h"

namespace kestor {

// Switches without a default, so a compiler that checks enum switches can point out a missing end
// when one is added. The views refer to string literals and never dangle; a value outside the enum
// gives an empty view.
std::string_view design_end_name(DesignEnd end) {
  switch (end) {
    case DesignEnd::kComplete:
      return "complete";
    case DesignEnd::kLotEnd:
      return "lot-end";
    case DesignEnd::kExhausted:
      return "exhausted";
    case DesignEnd::kInfeasible:
      return "infeasible";
  }
  return {};
}

// Gives a bare phrase with no full stop or line end, because design_outcome and exhausted_note
// each set it inside their own sentence. It reads only design.exhausted and the two factors, so a
// design that ran out of nothing yields "no capacity".
std::string exhausted_capacity(const PlanDesign& design) {
  switch (design.exhausted) {
    case Exhausted::kFactorSlots:
      return formatted("a second factor beyond the prime table on one side, n & d factors %d %d",
                       {design.nfac, design.dfac});
    // Both figures here are the limit per side itself, not the number of words the numerator would
    // have needed; the same holds for the denominator below.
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

// Returns the text without a final line end, which the caller adds. A plan closing at 53 with
// numbers 2 and 3 reads "(accept d <= 2, reject d >= 3)" in the brief form and "accept with 2 or
// fewer nonconforming, reject with 3 or more" in the full one. Only the full form of an exhausted
// search spans two lines.
std::string design_outcome(const PlanDesign& design, OutcomeForm form) {
  const SamplingPlan& plan = design.plan;
  const int32_t last = plan.last_sample_size();
  const bool brief = form == OutcomeForm::kBrief;
  switch (design.end) {
    case DesignEnd::kComplete: {
      // Both numbers of this row are dereferenced unchecked, so a design may carry kComplete only
      // if its plan's last row has an acceptance and a rejection number.
      const PlanRow step = plan.last_row();
      std::string text = formatted("The plan closes at sample size %d", {last});
      if (brief) {
        return text +
               formatted(" (accept d <= %d, reject d >= %d).", {*step.acceptance, *step.rejection});
      }
      // An acceptance number of 0 gets its own wording, as "0 or fewer nonconforming" would read
      // oddly.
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
      // Two sample sizes matter here: abort_sample_size is where the search gave up, while last is
      // the final size the plan covers. A last of 0 means that no size was judged, and then no
      // range "2 to last" may be printed.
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
    case DesignEnd::kInfeasible:
      // The form makes no difference here: the brief and the full text are the same sentence.
      return formatted(
          "No plan of this design meets both risks within the sample sizes asked; "
          "the least largest sample size that works is %d.",
          {design.least_max_n});
  }
  return {};
}

// Unlike design_outcome, this is a complete message line with the program's name in front and its
// own line end. It expects a design whose end is kExhausted; any other would be described as
// having run out of "no capacity".
std::string exhausted_note(const PlanDesign& design) {
  const int32_t last = design.plan.last_sample_size();
  std::string text =
      formatted("kestor-oc: the plan search ran out of capacity at sample size %d: %s; ",
                {design.abort_sample_size, exhausted_capacity(design).c_str()});
  if (last == 0) return text + "no sample size was judged\n";
  return text + formatted("evaluating sample sizes 2 to %d\n", {last});
}

namespace {

/// How far `j` lies above `bound`, in words.
std::string above(double j, double bound) {
  // The order of the tests matters: a J under the bound is reported first, and a bound of 0 or
  // less is caught next, before it could become a divisor. For J = 55 and a bound of 50 the last
  // line gives 10.00 %; J equal to the bound gives 0.00 %.
  if (j < bound) return "J is below it: the plan falls short of the risks";
  if (bound <= 0) return "a lot decided at random, with no item inspected, would meet them";
  return formatted("J is %.2f %% above it", {bound > 0 ? 100.0 * (j - bound) / bound : 0.0});
}

}  // namespace

// Builds one sentence in two parts: what the design is, then the bound on its items and where that
// bound came from. The text is returned without a line end.
std::string design_sentence(const DesignedPlan& d, MaxN::Kind asked, int32_t single_n) {
  std::string text;
  switch (d.kind) {
    case DesignKind::kSprt:
      text =
          "Design sprt: Wald's sequential probability ratio test on the exact ratios, with "
          "Wald's limits";
      break;
    case DesignKind::kCalibrated:
      text =
          "Design calibrated: Wald's test on the exact ratios, its limits fitted so that the "
          "exact risks hold with as small a J as the search finds";
      break;
    case DesignKind::kOptimal:
      text =
          "Design optimal: the least J the search finds among the plans whose exact risks "
          "hold";
      break;
  }
  if (!d.max_n) return text + ", with no bound on the items.";
  text += formatted(", inspecting at most %d items", {*d.max_n});
  // The origin of the bound is taken from `asked` and not checked against the numbers. For
  // kDefault the caller must have set max_n to twice single_n, say 80 for 40, or the sentence
  // would be untrue.
  if (asked == MaxN::Kind::kSingle) return text + " (the single sampling plan's n).";
  if (asked == MaxN::Kind::kDefault) {
    return text + formatted(" (twice the single sampling plan's n = %d).", {single_n});
  }
  return text + ".";
}

// Each sentence ends its own line, so summary_text appends the result as it is. J is measured
// first against the bound for all plans, then against the one for plans within max_n, if the
// certificate has it.
std::string certificate_text(const DesignedPlan& d, const OcSummary& s, MaxN::Kind asked,
                             int32_t single_n) {
  const double j = s.mean_asn();
  std::string text = formatted(
      "J = %.4f items, the mean of the ASN at K1 and K2; no plan that meets these risks can "
      "have J below %.4f (%s).\n",
      {j, d.certificate.all_plans, above(j, d.certificate.all_plans).c_str()});
  if (d.max_n && d.certificate.within_max_n) {
    text += formatted(
        "Within %d items no plan that meets them can have J below %.4f (%s).\n",
        {*d.max_n, *d.certificate.within_max_n, above(j, *d.certificate.within_max_n).c_str()});
  }
  // Requiring single_n above 0 also protects the division. With single_n = 80 and J = 52 the line
  // reports 35 % fewer.
  if (asked == MaxN::Kind::kSingle && d.max_n && single_n > 0) {
    text += formatted(
        "Never more items than the single sampling plan's %d, %.0f %% fewer on "
        "average.\n",
        {single_n, 100.0 * (single_n - j) / single_n});
  }
  return text;
}

std::string share_text(int32_t k, int32_t N) {
  // The cast comes before the division, which would otherwise be between integers and give 0 for
  // every k below N. So 2 of 100 gives 0.02 and 1 of 3 gives 0.333333.
  return formatted("%.6g", {static_cast<double>(k) / N});
}

std::string shares_text(const CountsOfShares& shares) {
  // The percentage is formed by scaling the decimal itself, so a share is printed without a detour
  // through a rounded double.
  auto percent = [](const ExactDecimal& p) { return decimal_text(scaled(p, 2)); };
  return formatted(
      "K1 = %d (p1 = %s %% of %d), K2 = %d (p2 = %s %% of %d): K = p N rounded to the nearest "
      "whole number, halves away from zero, K1 at least 0 and K2 at least K1 + 1.",
      {shares.K1, percent(shares.p1).c_str(), shares.N, shares.K2, percent(shares.p2).c_str(),
       shares.N});
}

// Dereferences lot.designed and its max_n unchecked: call it only for a lot with a design that was
// searched under a bound. The text has no line end.
std::string infeasible_text(const LotRun& lot) {
  const DesignedPlan& d = *lot.designed;
  // Wald's truncated plan is searched down to the least M at which a closing
  // row works; the other designs' searches find some M that works, which a
  // smaller one may beat.
  const char* found = d.kind == DesignKind::kSprt ? "the least largest sample size that works is"
                                                  : "a largest sample size that works is";
  // The design's name is copied into a string first because a string_view need not end in a null
  // character, which %s relies on. The temporaries live until the whole expression is done, so
  // their c_str() pointers stay valid during the call.
  return formatted(
      "--max-n %d: no %s plan of at most %d items meets both risks of N = %d, K1 = %d, K2 = %d; "
      "%s %d",
      {*d.max_n, std::string(design_name(d.kind)).c_str(), *d.max_n, lot.params().N,
       lot.params().K1, lot.params().K2, found, d.design.least_max_n});
}

std::string summary_text(const LotRun& lot, MaxN::Kind asked) {
  const LotParameters& p = lot.params();
  const PlanDesign& design = lot.design;
  const OcSummary& s = lot.evaluation.summary;
  std::string text;
  text += formatted(
      "Lot size N = %d, H(1): k <= %d (p1 = %s), H(2): k >= %d (p2 = %s), 1-alpha = %s, "
      "1-beta = %s\n",
      {p.N, p.K1, share_text(p.K1, p.N).c_str(), p.K2, share_text(p.K2, p.N).c_str(),
       level_text(p.one_minus_alpha).c_str(), level_text(p.one_minus_beta).c_str()});
  if (lot.shares) text += shares_text(*lot.shares) + "\n";
  // Wald's limits are the rule of kestor's plan and of the sprt design only.
  if (!lot.designed || lot.designed->kind == DesignKind::kSprt) {
    text +=
        formatted("Reject K1 when SPR >= %s, accept K1 when SPR <= %s.\n",
                  {figure_text(p.reject_limit, 6).c_str(), figure_text(p.accept_limit, 6).c_str()});
  }
  if (lot.designed) text += design_sentence(*lot.designed, asked, lot.single.n) + "\n";
  text += design_outcome(design) + "\n\n";
  // Each label is 24 characters plus the digits of its count. K1 = 2 gives 25, padded to 30; a
  // count of seven digits gives 31 and widens the column for the heading and both rows alike.
  std::string alpha_label = formatted("alpha = P(reject | k = %d)", {p.K1});
  std::string beta_label = formatted("beta  = P(accept | k = %d)", {p.K2});
  // The label column is 30 wide, wider where a count of many digits needs it.
  const std::size_t column = std::max<std::size_t>({30, alpha_label.size(), beta_label.size()});
  alpha_label.resize(column, ' ');
  beta_label.resize(column, ' ');
  text += formatted("%s %12s  %12s\n", {std::string(column, ' ').c_str(), "nominal", "actual"});
  text += formatted("%s %12.6g  %12.6g\n", {alpha_label.c_str(), p.alpha, s.actual_alpha});
  text += formatted("%s %12.6g  %12.6g\n", {beta_label.c_str(), p.beta, s.actual_beta});
  // The line appears only if some probability is left undecided at K1 or K2; where it does, the
  // two actual risks do not account for every lot.
  if (s.undecided_k1 > 0.0 || s.undecided_k2 > 0.0) {
    text += formatted("P(undecided) at k = %d: %.6g, at k = %d: %.6g\n",
                      {p.K1, s.undecided_k1, p.K2, s.undecided_k2});
  }
  text += "\n";
  text += formatted("ASN at k = K1 = %d (p1 = %s): %.4f\n",
                    {p.K1, share_text(p.K1, p.N).c_str(), s.asn_k1});
  text += formatted("ASN at k = K2 = %d (p2 = %s): %.4f\n",
                    {p.K2, share_text(p.K2, p.N).c_str(), s.asn_k2});
  if (lot.designed) {
    text +=
        certificate_text(*lot.designed, s, asked, asked == MaxN::Kind::kSingle ? lot.single.n : 0);
  }
  text += formatted("Largest ASN: %.4f at k = %d\n", {s.max_asn, s.max_asn_k});
  text += formatted("AOQL: %s at k = %d\n", {figure_text(s.aoql, 6).c_str(), s.aoql_k});
  // The notes below qualify the two largest values just printed, and at most one is added. None
  // appears if every k was evaluated, or if the searches neither stopped early nor were confined
  // to the points.
  const bool asn_stopped = s.max_asn_search == LargestSearch::kStopped;
  const bool aoql_stopped = s.aoql_search == LargestSearch::kStopped;
  if (s.every_k) {
    // Every k evaluated: the largest values are the curve's.
  } else if (s.max_asn_search == LargestSearch::kOverPoints) {
    text += formatted(
        "The largest ASN and the AOQL are over the %d values of k evaluated, not "
        "every k = 0..%d.\n",
        {static_cast<int64_t>(s.lots), p.N});
  } else if (asn_stopped || aoql_stopped) {
    const char* which = asn_stopped && aoql_stopped ? "The largest ASN and the AOQL are"
                        : asn_stopped               ? "The largest ASN is"
                                                    : "The AOQL is";
    text += formatted(
        "%s the largest found: the search around the best of the %d values of k evaluated "
        "stopped at its limit, after %d further values of k.\n",
        {which, static_cast<int64_t>(s.lots), static_cast<int64_t>(s.refined_lots)});
  }
  // Two different figures are shown: kUndecidedCut is the threshold for stopping, and cut_mass is
  // the most that was in fact left undecided.
  if (s.cut_lots > 0) {
    text += formatted(
        "At %d of the values of k the evaluation stopped once less than %g of the lot's "
        "probability was still undecided (at most %.6g); that probability counts as "
        "undecided.\n",
        {static_cast<int64_t>(s.cut_lots), kUndecidedCut, s.cut_mass});
  }
  text += sample_number_text(lot);
  return text;
}

}  // namespace kestor
