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

/// "Verdict: " and the one sentence of a plan that meets both risks (its
/// figures stand in the table above it), or the sentences of the shortfalls
/// under a heading; each line ends in '\n'.
std::string verdict_text(const LotParameters& params, const RiskVerdict& verdict);

}  // namespace kestor
