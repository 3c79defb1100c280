// The record of a real inspection: the inspector's item results, one a
// line, walked through the plan item by item as the inspection goes, each
// with the count so far and the plan's decision, until the plan decides.
//
// A line holds one item: 0, g or ok for a conforming item, 1, b or nc for a
// nonconforming one, with blanks around it allowed. Blank lines and lines
// whose first character past any blanks is '#' are skipped; any other line
// does not read, and ends the record there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/evaluation.h"
#include "engine/plan.h"
#include "engine/plan_types.h"

namespace kestor {

/// What one line of a record holds.
enum class RecordLine : int8_t { kSkipped, kConforming, kNonconforming, kUnreadable };

/// Reads one line, without its line end (a CR before it is a blank).
RecordLine read_record_line(std::string_view line);

/// Where the plan stands after an item.
enum class RecordState : int8_t {
  kContinue,   ///< The next item is drawn.
  kAccept,     ///< The lot is accepted.
  kReject,     ///< The lot is rejected.
  kUndecided,  ///< The plan's last sample size passed without a decision.
};

/// The plan's decision on `d` nonconforming items among the first `n`
/// drawn: its row's decision, kContinue before sample size 2 (the first it
/// judges), and kUndecided where the last sample size decides neither.
/// REQUIRES: 1 <= n <= plan.last_sample_size(), or the plan judges none.
RecordState record_state(const SamplingPlan& plan, int32_t n, int64_t d);

/// The word of a state: "continue", "accept", "reject", "undecided".
const char* record_state_word(RecordState state);

/// One item of a record, as it stands after the item.
struct RecordStep {
  int32_t n = 0;  ///< Items inspected, this one included.
  bool nonconforming = false;
  int64_t d = 0;  ///< Nonconforming items among the n.
  RecordState state = RecordState::kContinue;
};

/// How a record ended.
struct RecordEnd {
  /// The last step; n is 0 when no item was read.
  RecordStep last;
  /// Set when a line did not read: its number, from 1, and its text.
  std::optional<int64_t> bad_line_number;
  std::string bad_line;
  /// True iff the plan decided (accept or reject).
  bool decided() const {
    return last.state == RecordState::kAccept || last.state == RecordState::kReject;
  }
};

/// Walks the lines that `next_line` hands over (it returns false at the end
/// of the input) through `plan`, telling `stepped` each item. Stops at the
/// plan's decision, or where it ends undecided, without asking for another
/// line; at a line that does not read; or at the end of the input.
RecordEnd walk_record(const SamplingPlan& plan, const std::function<bool(std::string&)>& next_line,
                      const std::function<void(const RecordStep&)>& stepped);

/// The header of the printed record, its columns as wide as the lot of
/// `lot_size` items needs: "n  item  d  decision".
std::string record_header(int32_t lot_size);

/// One printed line of the record.
std::string record_step_text(const RecordStep& step, int32_t lot_size);

/// The outcome of a record that reached the plan's decision, or passed its
/// last sample size undecided, with the probability of that outcome at K1
/// and at K2 from the plan's evaluation: "Accept the lot at n = 37 with d =
/// 1 nonconforming. P(accept) = 0.951234 at k = K1 = 2, 0.0953 at k = K2 =
/// 10." REQUIRES: the evaluation's points hold K1 and K2; the state is not
/// kContinue.
std::string record_outcome_text(const LotParameters& params, const Evaluation& evaluation,
                                const RecordStep& last);

/// What kestor-oc --record prints and ends with.
struct RecordRun {
  /// 0 for a decision, 1 when the record cannot be read, 4 for a record
  /// that ended undecided, 5 for a line that does not read.
  int status = 0;
};

/// Reads the record from `path` ("-" for standard input) through the plan of
/// the lot, printing the header, each item and the outcome to `out` as the
/// items come (flushed after each, so that an inspector typing the items
/// sees each decision at once) and what went wrong to `err`.
RecordRun print_record(const std::string& path, const LotParameters& params,
                       const SamplingPlan& plan, const Evaluation& evaluation, std::FILE* out,
                       std::FILE* err);

}  // namespace kestor
