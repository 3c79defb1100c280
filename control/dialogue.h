// The parameter dialogue: five questions, each answer corrected into a
// usable range and echoed, then the two limits of the ratio derived and shown.
#pragma once

#include "control/console.h"
#include "engine/plan_types.h"
#include "text/number_reader.h"

namespace kestor {

/// Asks for N, K1, K2, 1-alpha and 1-beta, corrects and echoes them, and
/// fills every field of `params`, the limits included. There is no retry:
/// an answer that is not a number leaves its field at the value it had.
/// Returns false iff the user chose to end the run while an answer was awaited.
bool run_dialogue(ByteSource& in, Console& console, PlanParameters& params);

}  // namespace kestor
