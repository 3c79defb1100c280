// Plan rows and their steps.
#include "engine/plan.h"

#include <algorithm>

#include "engine/plan_types.h"

namespace kestor {

PlanRow classic_plan_row(int16_t n, int16_t lan, int16_t maxlan, int16_t srn, int16_t minsrn) {
  PlanRow row;
  row.n = n;
  if (lan >= 0) row.acceptance = maxlan;
  if (srn != kNoRejection) row.rejection = minsrn;
  return row;
}

void SamplingPlan::append(const PlanRow& row) {
  last_ = last_ == 0 ? 2 : last_ + 1;
  if (!steps_.empty() && steps_.back().same_numbers(row)) return;
  PlanRow step = row;
  step.n = last_;
  steps_.push_back(step);
}

void SamplingPlan::append_through(int32_t n, const PlanRow& row) {
  append(row);
  last_ = n;
}

PlanRow SamplingPlan::row(int32_t n) const {
  // The last step at or before n.
  const auto after = std::upper_bound(steps_.begin(), steps_.end(), n,
                                      [](int32_t m, const PlanRow& step) { return m < step.n; });
  PlanRow result = *(after - 1);
  result.n = n;
  return result;
}

}  // namespace kestor
