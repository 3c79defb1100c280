// CSV text of the plan.
#include "oc/plan_csv.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace kestor {

bool write_plan_csv(const SamplingPlan& plan, const std::function<bool(std::string_view)>& sink) {
  constexpr std::size_t kPiece = 1 << 16;
  std::string text;
  text.reserve(kPiece + 64);
  text += kPlanCsvHeader;
  text += '\n';
  char buffer[16];
  auto number = [&](int32_t value) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
  };
  PlanCursor cursor(plan);
  const int32_t last = plan.last_sample_size();
  for (int32_t n = 2; n <= last; ++n) {
    const PlanRow& row = cursor.at(n);
    number(n);
    text += ',';
    if (row.acceptance) number(*row.acceptance);
    text += ',';
    if (row.rejection) number(*row.rejection);
    text += '\n';
    if (text.size() >= kPiece) {
      if (!sink(text)) return false;
      text.clear();
    }
    if (n == INT32_MAX) break;  // ++n would wrap
  }
  return sink(text);
}

}  // namespace kestor
