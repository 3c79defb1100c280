// The plan table as CSV, for a spreadsheet or a script: the header
// "n,acceptance,rejection" and one row for every sample size from 2 to the
// plan's last, lines ended by LF, an empty field where a sample size has no
// acceptance or no rejection number.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/plan.h"

namespace kestor {

inline constexpr const char* kPlanCsvHeader = "n,acceptance,rejection";

/// Hands the file to `sink` in pieces of about a mebibyte (at most 2^20
/// bytes), as a plan of a large lot has a row for each of up to 2^31 - 1
/// sample sizes. Stops
/// as soon as `sink` returns false; returns true iff it never did.
bool write_plan_csv(const SamplingPlan& plan, const std::function<bool(std::string_view)>& sink);

/// The rows of the file from sample size `first` on, without the header, as
/// write_plan_csv() hands them to `sink`: the end of the table of a large
/// lot without all that comes before it. REQUIRES: first >= 2.
bool write_plan_csv_rows(const SamplingPlan& plan, int32_t first,
                         const std::function<bool(std::string_view)>& sink);

}  // namespace kestor
