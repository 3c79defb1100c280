// The figures an engineer reads first, in words: the actual risks beside
// the nominal ones, the ASN at K1 and K2, the largest ASN and the AOQL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/evaluation.h"
#include "engine/plan_design.h"
#include "engine/plan_types.h"
#include "oc/run.h"

namespace kestor {

/// How long a form of the outcome is wanted.
enum class OutcomeForm : int8_t {
  kSentence,  ///< The summary's: in words, with what becomes of the open lots.
  kBrief,     ///< A chart's header line: the numbers as inequalities.
};

/// How the design ended: where the plan closes, or that it runs to the end
/// of the lot, or which capacity ran out and which sample sizes the
/// evaluation covers. The sentence form may take two lines, joined by '\n'.
std::string design_outcome(const PlanDesign& design, OutcomeForm form = OutcomeForm::kSentence);

/// A short name of how a design ended, for data read elsewhere:
/// "complete", "lot-end", "exhausted", "infeasible".
std::string_view design_end_name(DesignEnd end);

/// Which capacity ran out, for a design that ended with kExhausted.
std::string exhausted_capacity(const PlanDesign& design);

/// The note on standard error of a design that ran out of capacity: where,
/// which capacity, and which sample sizes the evaluation covers; one line
/// ending in '\n', beginning with the program's name.
std::string exhausted_note(const PlanDesign& design);

/// The design in one sentence: which it is, what it makes small, and the
/// most items it inspects; `single_n` is the exact single plan's n.
std::string design_sentence(const DesignedPlan& designed, MaxN::Kind asked, int32_t single_n);

/// J and the certificate: how far J is above the least J any plan that meets
/// the risks can have, over every plan and within the design's M; one line
/// each, each ending in '\n'.
std::string certificate_text(const DesignedPlan& designed, const OcSummary& summary,
                             MaxN::Kind asked, int32_t single_n);

/// A share k/N as the summary states p1 and p2: "0.01".
std::string share_text(int32_t k, int32_t N);

/// How --p1 and --p2 gave K1 and K2, printed back: "K1 = 50 (p1 = 1 % of
/// 5000), K2 = 250 (p2 = 5 % of 5000): K = p N rounded ...", one line
/// without its line end.
std::string shares_text(const CountsOfShares& shares);

/// Why a design found no plan: the largest sample size it was held to and
/// the least that works; one line without its line end.
std::string infeasible_text(const LotRun& lot);

/// The summary for standard output, several lines, each ending in '\n'.
std::string summary_text(const LotRun& lot, MaxN::Kind asked = MaxN::Kind::kDefault);

}  // namespace kestor
