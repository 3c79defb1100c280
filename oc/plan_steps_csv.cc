// CSV text of the plan's steps.
#include "oc/plan_steps_csv.h"

#include <charconv>
#include <string_view>

#include "oc/plan_csv.h"

namespace kestor {

std::string plan_steps_csv(const SamplingPlan& plan) {
  std::string text = kPlanCsvHeader;
  text += '\n';
  // A plan of a large lot has tens of millions of steps: each row is made
  // in place, without a string for each number, into room taken once for
  // as many rows as long as the last, the longest as the numbers rise.
  char row[40];
  char* const end = row + sizeof row;
  auto make_row = [&](const PlanRow& step) {
    char* at = std::to_chars(row, end, step.n).ptr;
    *at++ = ',';
    if (step.acceptance) at = std::to_chars(at, end, *step.acceptance).ptr;
    *at++ = ',';
    if (step.rejection) at = std::to_chars(at, end, *step.rejection).ptr;
    *at++ = '\n';
    return std::string_view(row, static_cast<std::size_t>(at - row));
  };
  const PlanSteps steps = plan.steps();
  if (!steps.empty()) text.reserve(text.size() + steps.size() * make_row(steps.back()).size());
  for (const PlanRow& step : steps) text += make_row(step);
  return text;
}

}  // namespace kestor
