// The operating characteristic as CSV: a header and one row per k, fields
// separated by commas, lines ended by LF (doc/csv.md). Every value is written in the
// shortest form that reads back as the same double, so nothing computed is
// lost between the program and a spreadsheet. Probabilities and the AOQ are
// written inside [0, 1], where the evaluation's rounding may leave them a
// hair outside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/oc_curve.h"

namespace kestor {

/// After the ATI: the percentiles of the sample number (OcPoint::
/// decided_within), empty where the level is not reached, and P(more than the
/// single sampling plan's n items).
inline constexpr const char* kOcCsvHeader =
    "k,p,p_accept,p_reject,p_undecided,asn,aoq,ati,n50,n90,n99,n999,p_more_than_single";

/// The whole file: one row for each of `points`, in their order, of a lot
/// of `lot_size` items. The column p beside k is k/N, the double nearest
/// the quotient, in the same shortest form (0 for k = 0, 1 for k = N).
std::string oc_csv(const std::vector<OcPoint>& points, int32_t lot_size);

}  // namespace kestor
