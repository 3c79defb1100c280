// Plan rows and their steps.
#include "engine/plan.h"

#include <algorithm>

#include "engine/plan_types.h"

namespace kestor {

namespace {

// A missing number keeps the step's default of kAbsent, which unstored() turns back into an empty
// optional, so the two are inverses for any number other than INT32_MIN.
StoredStep stored(const PlanRow& row) {
  StoredStep step;
  step.n = row.n;
  if (row.acceptance) step.acceptance = *row.acceptance;
  if (row.rejection) step.rejection = *row.rejection;
  return step;
}

PlanRow unstored(const StoredStep& step) {
  PlanRow row;
  row.n = step.n;
  if (step.acceptance != StoredStep::kAbsent) row.acceptance = step.acceptance;
  if (step.rejection != StoredStep::kAbsent) row.rejection = step.rejection;
  return row;
}

/// Whether `number` is `before` plus one, both existing.
bool rose_by_one(const std::optional<int32_t>& before, const std::optional<int32_t>& number) {
  return before && number && *before != INT32_MAX && *number == *before + 1;
}

}  // namespace

PlanRow classic_plan_row(int16_t n, int16_t lan, int16_t maxlan, int16_t srn, int16_t minsrn) {
  PlanRow row;
  row.n = n;
  if (lan >= 0) row.acceptance = maxlan;
  if (srn != kNoRejection) row.rejection = minsrn;
  return row;
}

// Decodes forward from the block's start: index 300 starts at step 256 and advances 44 times. An
// index at or past count_ leaves row_ without numbers, so it must not be dereferenced.
PlanStepIterator::PlanStepIterator(const SamplingPlan* plan, std::size_t index)
    : plan_(plan), index_(index) {
  if (index_ >= plan_->count_) return;
  // From the first step of the block, stored in full.
  const SamplingPlan::Block& block = plan_->block(index_);
  const std::size_t first = index_ - index_ % SamplingPlan::kBlockSteps;
  index_ = first;
  exception_ = block.exceptions_before;
  row_ = unstored(block.first);
  while (index_ < index) ++*this;
}

PlanStepIterator& PlanStepIterator::operator++() {
  ++index_;
  if (index_ >= plan_->count_) return *this;
  const std::size_t within = index_ % SamplingPlan::kBlockSteps;
  const SamplingPlan::Block& block = plan_->block(index_);
  // A block's first step lies in the block itself, not in exceptions_, so no entry is consumed
  // here.
  if (within == 0) {
    row_ = unstored(block.first);
    exception_ = block.exceptions_before;
    return *this;
  }
  const uint8_t code = block.codes[within - 1];
  if (code == SamplingPlan::kInFull) {
    row_ = unstored(plan_->exceptions_[exception_++]);
    return *this;
  }
  // For code 0x45 the low bits give 5, so n grows by 6, and the kind is 1, so only the rejection
  // number rises. The dereferences below hold because push_step() writes such a code only when the
  // rising number existed in the previous step.
  row_.n += (code & 0x3F) + 1;
  const int kind = code >> 6;
  if (kind != 1) *row_.acceptance += 1;
  if (kind != 0) *row_.rejection += 1;
  return *this;
}

PlanStepIterator PlanSteps::begin() const { return PlanStepIterator(plan_, 0); }

// Iterators compare by index alone, so row_ can stay empty here.
PlanStepIterator PlanSteps::end() const {
  PlanStepIterator end;
  end.plan_ = plan_;
  end.index_ = plan_->count_;
  return end;
}

std::size_t PlanSteps::size() const { return plan_->count_; }

PlanRow PlanSteps::back() const { return plan_->back_; }

PlanRow PlanSteps::operator[](std::size_t i) const { return *PlanStepIterator(plan_, i); }

bool operator==(const PlanSteps& steps, const std::vector<PlanRow>& rows) {
  return steps.size() == rows.size() && std::equal(rows.begin(), rows.end(), steps.begin());
}

void SamplingPlan::push_step(const PlanRow& step) {
  const std::size_t within = count_ % kBlockSteps;
  if (within == 0) {
    // True every 65536 steps, the first included, so chunks_.back() below always exists.
    if (count_ % (kBlockSteps * kChunkBlocks) == 0) {
      chunks_.emplace_back();
      chunks_.back().reserve(kChunkBlocks);
    }
    Block& block = chunks_.back().emplace_back();
    block.first = stored(step);
    block.exceptions_before = static_cast<uint32_t>(exceptions_.size());
  } else {
    // Widened first, so the subtraction cannot overflow 32 bits.
    const int64_t gap = int64_t{step.n} - back_.n;
    const bool acceptance_rose = rose_by_one(back_.acceptance, step.acceptance);
    const bool rejection_rose = rose_by_one(back_.rejection, step.rejection);
    const bool acceptance_kept = back_.acceptance == step.acceptance;
    const bool rejection_kept = back_.rejection == step.rejection;
    // Stays -1 when a number falls, jumps, appears or vanishes.
    int kind = -1;
    if (acceptance_rose && rejection_kept) kind = 0;
    if (acceptance_kept && rejection_rose) kind = 1;
    if (acceptance_rose && rejection_rose) kind = 2;
    uint8_t code = kInFull;
    // The largest code is 2 << 6 | 63 = 0xBF, so none collides with kInFull.
    if (kind >= 0 && gap >= 1 && gap <= 64) {
      code = static_cast<uint8_t>(kind << 6 | (gap - 1));
    } else {
      exceptions_.push_back(stored(step));
    }
    chunks_.back().back().codes[within - 1] = code;
  }
  back_ = step;
  ++count_;
}

void SamplingPlan::append(const PlanRow& row) {
  last_ = last_ == 0 ? 2 : last_ + 1;
  // Without the count_ test, a first row with no numbers would match the default back_ and be
  // dropped, leaving no step at 2.
  if (count_ > 0 && back_.same_numbers(row)) return;
  PlanRow step = row;
  step.n = last_;
  push_step(step);
}

// With last_ at 10 and n = 50, append() stores any change at 11, then last_ moves to 50.
void SamplingPlan::append_through(int32_t n, const PlanRow& row) {
  append(row);
  last_ = n;
}

PlanStepIterator SamplingPlan::step_at(int32_t n) const {
  // The last block that starts at or before n, then its last step at or
  // before n.
  std::size_t lo = 0, hi = (count_ + kBlockSteps - 1) / kBlockSteps;
  // Block lo starts at or before n throughout, given n >= 2, and block hi, if there is one, starts
  // after it.
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (block(mid * kBlockSteps).first.n <= n) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  PlanStepIterator step(this, lo * kBlockSteps);
  const std::size_t end = std::min(count_, (lo + 1) * kBlockSteps);
  for (PlanStepIterator next = std::next(step); next.index() < end && next->n <= n; ++next) {
    step = next;
  }
  return step;
}

PlanRow SamplingPlan::row(int32_t n) const {
  PlanRow result = *step_at(n);
  result.n = n;
  return result;
}

}  // namespace kestor
