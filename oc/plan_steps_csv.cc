// CSV text of the plan's steps.
#include "oc/plan_steps_csv.h"

#include "oc/plan_csv.h"

namespace kestor {

std::string plan_steps_csv(const SamplingPlan& plan) {
  std::string text = kPlanCsvHeader;
  text += '\n';
  auto number = [&](const std::optional<int32_t>& value) {
    if (value) text += std::to_string(*value);
  };
  for (const PlanRow& step : plan.steps()) {
    text += std::to_string(step.n);
    text += ',';
    number(step.acceptance);
    text += ',';
    number(step.rejection);
    text += '\n';
  }
  return text;
}

}  // namespace kestor
