// The verdict in words, the last lines of kestor-oc's summary: each way the
// plan falls short of what was asked, or that it meets both risks.
#pragma once

#include <string>
#include <vector>

#include "engine/plan_types.h"
#include "engine/verdict.h"

namespace kestor {

/// One sentence for each shortfall, in a fixed order; a single sentence that
/// the plan meets both risks when it has none. A plan that judges nothing
/// gets that one sentence, which says all the rest.
std::vector<std::string> verdict_sentences(const LotParameters& params, const RiskVerdict& verdict);

/// The shortfalls in a few words each, for a chart's header or a table's
/// note; none for a plan that meets both risks.
std::vector<std::string> verdict_notes(const LotParameters& params, const RiskVerdict& verdict);

/// The verdict in its fewest words, for a table's cell: "meets both" or
/// "falls short".
std::string verdict_word(const RiskVerdict& verdict);

/// The verdict's line in a chart's header: "Verdict: meets both risks and
/// decides every lot." for a plan that meets them, else "Verdict: falls
/// short: ", which the notes of the shortfalls continue.
std::string verdict_headline(const RiskVerdict& verdict);

/// "falls short of what was asked", which the comparison's closing line and
/// the verdict's heading say of a plan with shortfalls.
std::string falls_short_of_what_was_asked();

/// "Verdict: " and the one sentence of a plan that meets both risks (its
/// figures stand in the table above it), or the sentences of the shortfalls
/// under a heading; each line ends in '\n'.
std::string verdict_text(const LotParameters& params, const RiskVerdict& verdict);

}  // namespace kestor
