// The table of the k asked for with --k, under the summary: at each k the
// share p = k/N, the chances of acceptance, rejection and no decision, and
// the ASN, AOQ and ATI, so that what was asked is what is printed.
#pragma once

#include <string>

#include "oc/run.h"

namespace kestor {

/// "At the k asked for:", a header and a row for each k of run.asked_ks, by
/// rising k; empty unless --k was given. Each line ends in '\n'.
/// REQUIRES: the run's lot is evaluated.
std::string k_table_text(const OcCommand& command, const OcRun& run);

}  // namespace kestor
