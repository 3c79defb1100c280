// The plan: what every plan search produces and every consumer reads (the
// reports, the evaluation, the CSV files, the chart, the page).
//
// For each sample size n from 2 on, a count of d nonconforming items among
// the n drawn accepts the lot when d is at most the acceptance number,
// rejects it when d is at least the rejection number, and otherwise the
// inspection goes on. A sample size may have no acceptance number (no count
// accepts yet) or no rejection number (no count rejects yet); those are
// states of their own, never sentinel counts. The plan closes at the first
// sample size whose rejection number is one above its acceptance number.
//
// The plan is kept as its steps: the sample sizes at which a number changes,
// with the numbers from there on. A plan of a lot of 2^31 - 1 items holds as
// many rows as its numbers change, not one row per sample size.
//
// Invariants:
//  1. steps() is empty iff last_sample_size() is 0; otherwise steps()[0].n
//     is 2 and the n of the steps rise strictly, all at most
//     last_sample_size().
//  2. No step repeats the numbers of the step before it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kestor {

/// What a sample size does with a count of nonconforming items.
enum class Decision : int8_t {
  kContinue,  ///< Neither number is reached: the next item is drawn.
  kAccept,    ///< The count is at most the acceptance number.
  kReject,    ///< The count is at least the rejection number (and does not accept).
};

/// The numbers of one sample size.
struct PlanRow {
  int32_t n = 0;
  std::optional<int32_t> acceptance;  ///< Empty: no count accepts.
  std::optional<int32_t> rejection;   ///< Empty: no count rejects.

  /// True iff every count either accepts or rejects: both numbers exist and
  /// the rejection number is the acceptance number plus one.
  bool closes() const { return acceptance && rejection && *rejection - *acceptance == 1; }
  /// The counts that accept are those up to this one; -1 when none does.
  int64_t accepts_through() const { return acceptance ? *acceptance : -1; }
  /// The counts that reject are those from this one on: those from the
  /// rejection number that do not accept (acceptance comes first); INT64_MAX
  /// when none does.
  int64_t rejects_from() const {
    if (!rejection) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(*rejection, accepts_through() + 1);
  }
  /// The decision on `d` nonconforming items among the n drawn.
  Decision decision(int64_t d) const {
    if (d <= accepts_through()) return Decision::kAccept;
    if (d >= rejects_from()) return Decision::kReject;
    return Decision::kContinue;
  }
  /// True iff both rows give the same numbers, whatever their sample sizes.
  bool same_numbers(const PlanRow& other) const {
    return acceptance == other.acceptance && rejection == other.rejection;
  }
  bool operator==(const PlanRow&) const = default;
};

/// The row of the classic search's 16-bit state at sample size `n`: an
/// acceptance number iff `lan` >= 0, which is then `maxlan`; a rejection
/// number iff `srn` is not the sentinel 9999, which is then `minsrn`.
PlanRow classic_plan_row(int16_t n, int16_t lan, int16_t maxlan, int16_t srn, int16_t minsrn);

class SamplingPlan {
 public:
  explicit SamplingPlan(int32_t lot_size = 0) : lot_size_(lot_size) {}

  int32_t lot_size() const { return lot_size_; }
  /// The largest sample size the plan judges; 0 when it judges none.
  int32_t last_sample_size() const { return last_; }
  /// The rows at which the numbers change, by rising sample size.
  const std::vector<PlanRow>& steps() const { return steps_; }

  /// Adds the numbers of the next sample size, last_sample_size() + 1 (2 for
  /// the first); row.n is ignored.
  void append(const PlanRow& row);
  /// Adds the sample sizes from last_sample_size() + 1 (2 for the first)
  /// through `n`, all with the numbers of `row`; row.n is ignored.
  /// REQUIRES: n is at least the first of them.
  void append_through(int32_t n, const PlanRow& row);
  /// The numbers of sample size `n`.
  /// REQUIRES: 2 <= n <= last_sample_size().
  PlanRow row(int32_t n) const;
  /// The last sample size's row. REQUIRES: last_sample_size() >= 2.
  PlanRow last_row() const { return row(last_); }
  /// True iff the last sample size's row closes.
  bool complete() const { return last_ >= 2 && steps_.back().closes(); }

  bool operator==(const SamplingPlan&) const = default;

 private:
  int32_t lot_size_ = 0;
  int32_t last_ = 0;
  std::vector<PlanRow> steps_;
};

/// Walks a plan's rows sample size by sample size in rising order, for the
/// loops that visit every sample size: each call costs O(1).
class PlanCursor {
 public:
  explicit PlanCursor(const SamplingPlan& plan) : steps_(plan.steps()) {}
  /// The row of sample size `n`. REQUIRES: n no smaller than in the call
  /// before, 2 <= n <= the plan's last sample size.
  const PlanRow& at(int32_t n) {
    while (next_ < steps_.size() && steps_[next_].n <= n) ++next_;
    return steps_[next_ - 1];
  }

 private:
  const std::vector<PlanRow>& steps_;
  std::size_t next_ = 0;
};

}  // namespace kestor
