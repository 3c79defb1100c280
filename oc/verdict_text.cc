// Sentences of the verdict.
#include "oc/verdict_text.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/format.h"

namespace kestor {

namespace {

// The words of the verdict, each once: the summary, the comparison, the chart
// and the page all say it with these.
constexpr std::string_view kMeetsBoth = "meets both";
// The blank at the front belongs to the phrase, which is appended directly to verdict_word():
// "meets both" becomes "meets both risks and decides every lot".
constexpr std::string_view kAndDecides = " risks and decides every lot";
constexpr std::string_view kFallsShort = "falls short";
constexpr std::string_view kOfWhatWasAsked = " of what was asked";

/// The excess alone where the nominal risk is 0: a share of 0 means nothing.
std::string excess(const char* name, double actual, double nominal) {
  // The difference is absolute, the share relative to the nominal: 0.06 against 0.05 gives "by
  // 0.01", then "(20% of it)".
  std::string text = formatted("The actual %s %.6g is worse than the nominal %.6g by %.3g",
                               {name, actual, nominal, actual - nominal});
  if (const std::optional<double> share = relative_excess(actual, nominal)) {
    text += formatted(" (%.3g%% of it)", {100.0 * *share});
  }
  return text + ".";
}

/// True iff some other k leaves visibly more lots undecided than K1 and K2.
bool larger_elsewhere(const RiskVerdict& v) {
  // The margin is relative to the larger of the two: with 0.01 at K1 and 0.002 at K2, the largest
  // must exceed 0.010001. The comparison is strict, so three zeros give false.
  return v.largest_undecided > 1.0001 * std::max(v.undecided_k1, v.undecided_k2);
}

}  // namespace

std::vector<std::string> verdict_sentences(const LotParameters& p, const RiskVerdict& v) {
  if (v.judged_nothing) {
    return {
        "The plan judges no sample size: it never accepts and never rejects a lot, every lot "
        "stays undecided, and its risks, ASN and AOQL of 0 mean nothing."};
  }
  std::vector<std::string> out;
  // The flag decides, not a fresh comparison of the two figures, so an excess that did not raise
  // the flag goes unmentioned.
  if (v.alpha_worse) out.push_back(excess("alpha", v.actual_alpha, p.alpha));
  if (v.beta_worse) out.push_back(excess("beta", v.actual_beta, p.beta));
  if (v.never_rejects) {
    out.push_back(
        "The plan never rejects a lot, whatever it holds: its actual alpha of 0 is no "
        "merit.");
  }
  if (v.never_accepts) {
    out.push_back(
        "The plan never accepts a lot, whatever it holds: its actual beta of 0 is no "
        "merit.");
  }
  if (v.undecided) {
    std::string text = formatted(
        "The plan leaves lots undecided, neither accepted nor rejected: P(undecided) is %.6g at "
        "K1 = %d and %.6g at K2 = %d",
        {v.undecided_k1, p.K1, v.undecided_k2, p.K2});
    if (larger_elsewhere(v)) {
      text += formatted(", up to %.6g at k = %d", {v.largest_undecided, v.largest_undecided_k});
    }
    out.push_back(text + ".");
  }
  // No shortfall was added, so this has to coincide with v.meets(), which verdict_word() consults
  // for its wording. A new kind of shortfall therefore needs both a sentence above and a share in
  // meets(). This fallback also means the result is never empty, which verdict_text() relies on.
  if (out.empty()) out.push_back("The plan " + verdict_word(v) + std::string(kAndDecides) + ".");
  return out;
}

// Tests the same flags in the same order as verdict_sentences(), but rounds harder and leaves out
// capitals and periods, so that a caller can join the notes: "alpha 0.06 worse than asked (0.05)
// by 0.01".
std::vector<std::string> verdict_notes(const LotParameters& p, const RiskVerdict& v) {
  if (v.judged_nothing) return {"judges no sample size: never accepts, never rejects"};
  std::vector<std::string> notes;
  if (v.alpha_worse) {
    notes.push_back(formatted("alpha %.4g worse than asked (%g) by %.2g",
                              {v.actual_alpha, p.alpha, v.actual_alpha - p.alpha}));
  }
  if (v.beta_worse) {
    notes.push_back(formatted("beta %.4g worse than asked (%g) by %.2g",
                              {v.actual_beta, p.beta, v.actual_beta - p.beta}));
  }
  if (v.never_rejects) notes.push_back("never rejects a lot");
  if (v.never_accepts) notes.push_back("never accepts a lot");
  if (v.undecided) {
    // The parenthesis stays open here so that the clause on another k can still go inside it; it
    // is closed when the note is stored.
    std::string note = formatted("leaves lots undecided (P = %.4g at K1, %.4g at K2",
                                 {v.undecided_k1, v.undecided_k2});
    if (larger_elsewhere(v)) {
      note += formatted(", up to %.4g at k = %d", {v.largest_undecided, v.largest_undecided_k});
    }
    notes.push_back(note + ")");
  }
  return notes;
}

std::string verdict_word(const RiskVerdict& v) {
  return std::string(v.meets() ? kMeetsBoth : kFallsShort);
}

// Neither form ends in a line break, and the one for a shortfall stops after a colon and a blank,
// ready for the notes.
std::string verdict_headline(const RiskVerdict& v) {
  if (v.meets()) return "Verdict: " + verdict_word(v) + std::string(kAndDecides) + ".";
  return "Verdict: " + verdict_word(v) + ": ";
}

std::string falls_short_of_what_was_asked() {
  return std::string(kFallsShort) + std::string(kOfWhatWasAsked);
}

std::string verdict_text(const LotParameters& p, const RiskVerdict& v) {
  const std::vector<std::string> sentences = verdict_sentences(p, v);
  if (v.meets()) {
    // A copy, because the sentence list is const and the first letter changes. This holds only
    // while the sentence for a plan that meets both begins with "The"; the line then reads
    // "Verdict: the plan meets both risks and decides every lot."
    std::string sentence = sentences.front();
    sentence[0] = 't';  // "The plan ..." continues "Verdict: "
    return "Verdict: " + sentence + "\n";
  }
  std::string text = "Verdict: the plan " + falls_short_of_what_was_asked() + ".\n";
  for (const std::string& sentence : sentences) text += "  " + sentence + "\n";
  return text;
}

}  // namespace kestor
