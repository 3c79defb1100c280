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
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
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

class SamplingPlan;

/// A step as the plan stores it in full: the numbers with kAbsent for one
/// that does not exist.
struct StoredStep {
  static constexpr int32_t kAbsent = std::numeric_limits<int32_t>::min();
  int32_t n = 0;
  int32_t acceptance = kAbsent;
  int32_t rejection = kAbsent;
  bool operator==(const StoredStep&) const = default;
};

/// Walks the steps of a plan in rising order; each move costs O(1).
class PlanStepIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = PlanRow;
  using difference_type = std::ptrdiff_t;
  using pointer = const PlanRow*;
  using reference = const PlanRow&;

  PlanStepIterator() = default;
  const PlanRow& operator*() const { return row_; }
  const PlanRow* operator->() const { return &row_; }
  PlanStepIterator& operator++();
  PlanStepIterator operator++(int) {
    PlanStepIterator before = *this;
    ++*this;
    return before;
  }
  /// The position among the steps, from 0.
  std::size_t index() const { return index_; }
  bool operator==(const PlanStepIterator& other) const { return index_ == other.index_; }

 private:
  friend class SamplingPlan;
  friend class PlanSteps;
  PlanStepIterator(const SamplingPlan* plan, std::size_t index);

  const SamplingPlan* plan_ = nullptr;
  std::size_t index_ = 0;
  std::size_t exception_ = 0;  ///< The next step stored in full.
  PlanRow row_;
};

/// The steps of a plan as a range of PlanRow values, decoded as they are
/// walked; indexing costs a walk of at most a block of steps.
class PlanSteps {
 public:
  explicit PlanSteps(const SamplingPlan& plan) : plan_(&plan) {}
  PlanStepIterator begin() const;
  PlanStepIterator end() const;
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  PlanRow front() const { return *begin(); }
  PlanRow back() const;
  /// The step at position `i`. REQUIRES: i < size().
  PlanRow operator[](std::size_t i) const;

 private:
  const SamplingPlan* plan_;
};

/// True iff the plan's steps are `rows`, in order.
bool operator==(const PlanSteps& steps, const std::vector<PlanRow>& rows);

class SamplingPlan {
 public:
  explicit SamplingPlan(int32_t lot_size = 0) : lot_size_(lot_size) {}
  SamplingPlan(const SamplingPlan&) = default;
  SamplingPlan& operator=(const SamplingPlan&) = default;
  /// A plan moved from is left empty, of the same lot size.
  SamplingPlan(SamplingPlan&& other) noexcept { *this = std::move(other); }
  SamplingPlan& operator=(SamplingPlan&& other) noexcept {
    if (this == &other) return *this;
    lot_size_ = other.lot_size_;
    last_ = std::exchange(other.last_, 0);
    count_ = std::exchange(other.count_, 0);
    back_ = std::exchange(other.back_, PlanRow{});
    chunks_ = std::exchange(other.chunks_, {});
    exceptions_ = std::exchange(other.exceptions_, {});
    return *this;
  }

  int32_t lot_size() const { return lot_size_; }
  /// The largest sample size the plan judges; 0 when it judges none.
  int32_t last_sample_size() const { return last_; }
  /// The rows at which the numbers change, by rising sample size.
  PlanSteps steps() const { return PlanSteps(*this); }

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
  PlanRow last_row() const {
    PlanRow result = back_;
    result.n = last_;
    return result;
  }
  /// True iff the last sample size's row closes.
  bool complete() const { return last_ >= 2 && back_.closes(); }

  bool operator==(const SamplingPlan&) const = default;

 private:
  friend class PlanStepIterator;
  friend class PlanSteps;
  friend class PlanCursor;

  // The steps are held in blocks of kBlockSteps. A block stores its first
  // step in full and each later one as a byte: the two high bits say which
  // number rose by one (the acceptance number, the rejection number or
  // both), the six low ones how many sample sizes after the step before it,
  // less one. A step that no byte says (its first of a number, a number
  // that falls or jumps, more than 64 sample sizes on) takes the byte
  // kInFull and is stored in full in exceptions_, in order. A plan of 2^31 - 1
  // items whose numbers change 4 * 10^7 times so takes 45 MB, and blocks are
  // allocated in chunks of fixed size, so no growth copies what is stored.
  static constexpr std::size_t kBlockSteps = 128;
  static constexpr std::size_t kChunkBlocks = 512;
  static constexpr uint8_t kInFull = 0xC0;
  struct Block {
    StoredStep first;
    uint32_t exceptions_before = 0;  ///< Of exceptions_, stored before this block's steps.
    uint8_t codes[kBlockSteps - 1] = {};
    bool operator==(const Block&) const = default;
  };
  const Block& block(std::size_t i) const {
    return chunks_[i / (kBlockSteps * kChunkBlocks)][i / kBlockSteps % kChunkBlocks];
  }
  void push_step(const PlanRow& step);
  /// The step in effect at sample size `n`. REQUIRES: 2 <= n <= last_.
  PlanStepIterator step_at(int32_t n) const;

  int32_t lot_size_ = 0;
  int32_t last_ = 0;
  std::size_t count_ = 0;  ///< The steps stored.
  PlanRow back_;           ///< The last step.
  std::vector<std::vector<Block>> chunks_;
  std::vector<StoredStep> exceptions_;
};

/// Walks a plan's rows sample size by sample size in rising order, for the
/// loops that visit every sample size: each call costs O(1). A call for a
/// smaller sample size than the one before starts the walk again from the
/// block of steps that holds it.
class PlanCursor {
 public:
  explicit PlanCursor(const SamplingPlan& plan)
      : plan_(plan), step_(plan.steps().begin()), end_(plan.steps().end()) {
    if (step_ != end_) next_ = std::next(step_);
  }
  /// The row of the step in effect at sample size `n`, which carries the
  /// step's own n. REQUIRES: 2 <= n <= the plan's last sample size.
  const PlanRow& at(int32_t n) {
    if (n < step_->n) {
      step_ = plan_.step_at(n);
      next_ = std::next(step_);
    }
    while (next_ != end_ && next_->n <= n) step_ = next_++;
    return *step_;
  }
  /// The position of that step among the plan's steps.
  std::size_t step() const { return step_.index(); }
  /// The sample size of the step after it; 0 when it is the last.
  int32_t next_change() const { return next_ != end_ ? next_->n : 0; }

 private:
  const SamplingPlan& plan_;
  PlanStepIterator step_;
  PlanStepIterator next_;
  PlanStepIterator end_;
};

}  // namespace kestor
