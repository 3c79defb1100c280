// The number of items an inspection takes, in words: by which sample size
// half of the lots, 90 %, 99 % and 99.9 % are decided at K1 and at K2, how
// likely a lot is to take more items than the single sampling plan, and the
// k where the most items are needed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/evaluation.h"
#include "oc/run.h"

namespace kestor {

/// The levels of kDecidedLevels as the texts write them: "50 %", "90 %",
/// "99 %", "99.9 %".
inline constexpr std::array<const char*, kDecidedLevels.size()> kDecidedLevelNames = {
    "50 %", "90 %", "99 %", "99.9 %"};

/// "At k = K1 = 20000, 50 % of lots are decided within 55 items, 90 %
/// within 135, ...; P(more than the single sampling plan's 132 items) =
/// 0.184905", without its line end: `at` names the lot ("K1 = 20000"),
/// `single_n` 0 leaves the single plan out.
std::string decided_within_sentence(const std::string& at,
                                    const std::array<int32_t, kDecidedLevels.size()>& within,
                                    double beyond, int32_t single_n);

/// The summary's lines on the items inspected: at K1, at K2 and at the k
/// where the 99th and the 99.9th percentiles are largest (over the k
/// evaluated, which it names where they are not every k), and where lots
/// left open count at the last sample size; each line ends in '\n'. Empty
/// for a plan that judges no sample size.
std::string sample_number_text(const LotRun& lot);

}  // namespace kestor
