#include "oc/plan_steps_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "oc/plan_csv.h"

namespace kestor {
namespace {

/// The plan table of every sample size, with each row that repeats the
/// numbers of the row before it left out: what the table of the steps must
/// hold, worked out from the other table's text.
std::string changing_rows(const SamplingPlan& plan) {
  std::string every;
  write_plan_csv(plan, [&](std::string_view piece) {
    every += piece;
    return true;
  });
  std::istringstream in(every);
  std::string line, out, numbers_before = "none";
  std::getline(in, line);
  out += line + "\n";
  while (std::getline(in, line)) {
    const std::string numbers = line.substr(line.find(','));
    if (numbers != numbers_before) out += line + "\n";
    numbers_before = numbers;
  }
  return out;
}

TEST(PlanStepsCsvTest, RowsWhereANumberChanges) {
  // Empty cells before the first numbers, a number that comes and one that
  // changes, repeated rows, and a plan that judges nothing.
  SamplingPlan plan(50);
  plan.append({0, std::nullopt, std::nullopt});
  plan.append({0, std::nullopt, std::nullopt});
  plan.append({0, std::nullopt, 3});
  plan.append({0, std::nullopt, 3});
  plan.append({0, 0, 3});
  plan.append_through(40, {0, 0, 4});
  plan.append({0, 1, 2});
  EXPECT_EQ(plan_steps_csv(plan), "n,acceptance,rejection\n2,,\n4,,3\n6,0,3\n7,0,4\n41,1,2\n");
  EXPECT_EQ(plan_steps_csv(plan), changing_rows(plan));
  EXPECT_EQ(plan_steps_csv(SamplingPlan(7)), "n,acceptance,rejection\n");

  // A lot of 2^31 - 1 items whose numbers change every 1000 sample sizes.
  SamplingPlan large(2147483647);
  for (int32_t n = 1000; n <= 200000; n += 1000) {
    large.append_through(n + 1, {0, n / 1000, n / 1000 + 5});
  }
  large.append_through(2147483647, {0, 300, 301});
  const std::string text = plan_steps_csv(large);
  EXPECT_TRUE(text.starts_with("n,acceptance,rejection\n2,1,6\n1002,2,7\n2002,3,8\n")) << text;
  EXPECT_TRUE(text.ends_with("\n199002,200,205\n200002,300,301\n")) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 202);
}

}  // namespace
}  // namespace kestor
