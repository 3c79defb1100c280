// The items an inspection takes, in words.
#include "oc/sample_number_text.h"

#include "text/format.h"

namespace kestor {

namespace {

/// "99 % within 255", or "99 % not within the plan" for a level no n
/// reaches.
std::string level_within(std::size_t level, int32_t n, const char* unit) {
  if (n == kNotReached) return formatted("%s not within the plan", {kDecidedLevelNames[level]});
  return formatted("%s within %d%s", {kDecidedLevelNames[level], n, unit});
}

}  // namespace

// Level 0 gets the full wording and the later levels follow as short clauses from level_within, so
// within[i] must be in the order of kDecidedLevelNames. No period or line end is added; the caller
// closes the line.
std::string decided_within_sentence(const std::string& at,
                                    const std::array<int32_t, kDecidedLevels.size()>& within,
                                    double beyond, int32_t single_n) {
  std::string text =
      formatted("At k = %s, %s of lots are decided ", {at.c_str(), kDecidedLevelNames[0]});
  text +=
      within[0] == kNotReached ? "not within the plan" : formatted("within %d items", {within[0]});
  for (std::size_t i = 1; i < within.size(); ++i) text += ", " + level_within(i, within[i], "");
  if (single_n > 0) {
    // The noun follows single_n, so a plan of one item reads "plan's 1 item"; a probability of
    // 1.5e-7 prints as 1.5e-07.
    text += formatted("; P(more than the single sampling plan's %d %s) = %.6g",
                      {single_n, single_n == 1 ? "item" : "items", beyond});
  }
  return text;
}

std::string sample_number_text(const LotRun& lot) {
  const LotParameters& p = lot.params();
  const OcSummary& s = lot.evaluation.summary;
  const int32_t last = lot.design.plan.last_sample_size();
  if (last == 0) return {};
  std::string text;
  text += decided_within_sentence(formatted("K1 = %d", {p.K1}), s.within_k1, s.beyond_k1,
                                  lot.single.n) +
          "\n";
  text += decided_within_sentence(formatted("K2 = %d", {p.K2}), s.within_k2, s.beyond_k2,
                                  lot.single.n) +
          "\n";
  // An n that decides 99.9 % of lots also decides 99 %, so where the lower level is not reached
  // the higher one is not either. That is why the second figure is tested only inside this branch,
  // as a clause of the same line.
  if (s.max_within_99 != kNotReached) {
    const std::string where = s.every_k ? std::string("whatever k")
                                        : formatted("at each of the %d values of k evaluated",
                                                    {static_cast<int64_t>(s.lots)});
    text += formatted("99 %% of lots are decided within %d items %s, at worst at k = %d",
                      {s.max_within_99, where.c_str(), s.max_within_99_k});
    if (s.max_within_999 != kNotReached) {
      text += formatted("; 99.9 %% within %d, at worst at k = %d",
                        {s.max_within_999, s.max_within_999_k});
    }
    text += ".\n";
  }
  // A plan that does not close leaves lots open at its last sample size;
  // their inspection ends there.
  if (lot.design.end != DesignEnd::kComplete) {
    // The closing line is due only when some percentile equals the last sample size, for only
    // there can the lots left open have shaped a figure. With last = 40 and within_k1 = {12, 30,
    // 40, 40}, the third level sets at_last; with every figure below 40 nothing is added.
    bool at_last = s.max_within_99 == last || s.max_within_999 == last;
    for (std::size_t i = 0; i < kDecidedLevels.size(); ++i) {
      at_last = at_last || s.within_k1[i] == last || s.within_k2[i] == last;
    }
    if (at_last) {
      text += formatted(
          "Lots still open at sample size %d count as ending there, with %d items inspected.\n",
          {last, last});
    }
  }
  return text;
}

}  // namespace kestor
