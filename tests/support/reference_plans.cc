#include "tests/support/reference_plans.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/test_support.h"

namespace kestor::testing {

PlanParameters ReferencePlan::parameters() const {
  return plan_parameters(N, K1, K2, one_minus_alpha, one_minus_beta);
}

std::vector<KnownRow> known_rows(const ReferencePlan& plan) {
  std::vector<KnownRow> rows;
  for (const PlanRun& run : plan.known) {
    for (int n = run.from; n <= run.to; ++n) rows.push_back({n, run.acceptance, run.rejection});
  }
  return rows;
}

std::ostream& operator<<(std::ostream& os, const KnownRow& row) {
  return os << "{" << row.n << ", " << row.acceptance << ", " << row.rejection << "}";
}

const std::vector<ReferencePlan>& reference_plans() {
  using E = ReferenceEnd;
  constexpr Exhausted kNone = Exhausted::kNone;
  // One case, or one plan and its runs, to a few lines.
  // clang-format off
  static const std::vector<ReferencePlan> plans = {
      // The documented example.
      {"n100", 100, 2, 10, 0.95, 0.90, E::kCloses, kNone, 0,
       {{2, 12, -1, 2}, {13, 23, -1, 3}, {24, 37, 0, 3}, {38, 52, 1, 3}, {53, 53, 2, 3}}},
      // The smallest lot closes at once.
      {"n2", 2, 1, 2, 0.95, 0.90, E::kCloses, kNone, 0, {{2, 2, 1, 2}}},
      // Both levels 0.5: A = B = 1, and every plan closes at sample size 2.
      // With K2 = N - K1 one nonconforming item gives a ratio of exactly 1.
      {"even10", 10, 3, 7, 0.5, 0.5, E::kCloses, kNone, 0, {{2, 2, 1, 2}}},
      {"even60", 60, 3, 20, 0.5, 0.5, E::kCloses, kNone, 0, {{2, 2, 0, 1}}},
      // K2 = K1 + 1 closes only with the whole lot.
      {"n20", 20, 5, 6, 0.95, 0.90, E::kCloses, kNone, 0,
       {{2, 5, -1, -1}, {6, 13, -1, 6}, {14, 14, 0, 6}, {15, 15, 1, 6}, {16, 17, 2, 6},
        {18, 18, 3, 6}, {19, 19, 4, 6}, {20, 20, 5, 6}}},
      // alpha 0: A is the infinite ratio.
      {"alpha1", 50, 2, 10, 1.0, 0.90, E::kCloses, kNone, 0,
       {{2, 2, -1, -1}, {3, 11, -1, 3}, {12, 18, 0, 3}, {19, 25, 1, 3}, {26, 26, 2, 3}}},
      // beta 0: B = 0, and the first acceptance number comes where the
      // probability of no nonconforming item under K2 becomes 0.
      {"beta1", 50, 2, 10, 0.95, 1.0, E::kCloses, kNone, 0,
       {{2, 6, -1, 2}, {7, 40, -1, 3}, {41, 41, 0, 3}, {42, 42, 1, 3}, {43, 43, 2, 3}}},
      // The denominator's words run out after the defect loop of 263.
      {"abort263", 3000, 30, 300, 0.95, 0.90, E::kCapacity, Exhausted::kDenominatorWords, 263,
       {{2, 20, -1, 2},   {21, 23, -1, 3},  {24, 45, 0, 3},   {46, 48, 0, 4},   {49, 71, 1, 4},
        {72, 73, 1, 5},   {74, 97, 2, 5},   {98, 98, 2, 6},   {99, 123, 3, 6},  {124, 148, 4, 7},
        {149, 149, 5, 7}, {150, 174, 5, 8}, {175, 175, 6, 8}, {176, 200, 6, 9}, {201, 201, 7, 9},
        {202, 225, 7, 10}, {226, 228, 8, 10}, {229, 251, 8, 11}, {252, 255, 9, 11},
        {256, 263, 9, 12}}},
      // The numerator's words run out in the defect loop of 212.
      {"abort212", 10000, 100, 1000, 0.95, 0.90, E::kCapacity, Exhausted::kNumeratorWords, 212,
       {{2, 20, -1, 2},    {21, 23, -1, 3},   {24, 45, 0, 3},    {46, 48, 0, 4},
        {49, 70, 1, 4},    {71, 73, 1, 5},    {74, 95, 2, 5},    {96, 98, 2, 6},
        {99, 121, 3, 6},   {122, 124, 3, 7},  {125, 146, 4, 7},  {147, 149, 4, 8},
        {150, 172, 5, 8},  {173, 174, 5, 9},  {175, 197, 6, 9},  {198, 199, 6, 10},
        {200, 211, 7, 10}}},
      // The denominator's words run out in the defect loop of 271.
      {"abort271", 9000, 100, 3000, 0.99, 0.99, E::kCapacity, Exhausted::kDenominatorWords, 271,
       {{2, 7, -1, 2},      {8, 11, -1, 3},     {12, 17, 0, 3},     {18, 21, 0, 4},
        {22, 26, 1, 4},     {27, 30, 1, 5},     {31, 36, 2, 5},     {37, 40, 2, 6},
        {41, 46, 3, 6},     {47, 50, 3, 7},     {51, 56, 4, 7},     {57, 59, 4, 8},
        {60, 65, 5, 8},     {66, 69, 5, 9},     {70, 75, 6, 9},     {76, 79, 6, 10},
        {80, 85, 7, 10},    {86, 88, 7, 11},    {89, 95, 8, 11},    {96, 98, 8, 12},
        {99, 104, 9, 12},   {105, 108, 9, 13},  {109, 114, 10, 13}, {115, 118, 10, 14},
        {119, 124, 11, 14}, {125, 127, 11, 15}, {128, 134, 12, 15}, {135, 137, 12, 16},
        {138, 144, 13, 16}, {145, 147, 13, 17}, {148, 154, 14, 17}, {155, 157, 14, 18},
        {158, 164, 15, 18}, {165, 167, 15, 19}, {168, 174, 16, 19}, {175, 177, 16, 20},
        {178, 184, 17, 20}, {185, 186, 17, 21}, {187, 193, 18, 21}, {194, 196, 18, 22},
        {197, 203, 19, 22}, {204, 206, 19, 23}, {207, 213, 20, 23}, {214, 216, 20, 24},
        {217, 223, 21, 24}, {224, 226, 21, 25}, {227, 234, 22, 25}, {235, 236, 22, 26},
        {237, 244, 23, 26}, {245, 246, 23, 27}, {247, 254, 24, 27}, {255, 256, 24, 28},
        {257, 264, 25, 28}, {265, 266, 25, 29}, {267, 270, 26, 29}}},
      // Factors beyond the prime table take both slots of a side: 10007 on
      // the way to sample size 3, 16381 in the defect loop of 5, and on the
      // denominator before sample size 2.
      {"n10011", 10011, 2, 10, 0.95, 0.90, E::kCapacity, Exhausted::kFactorSlots, 2,
       {{2, 2, -1, 2}}},
      {"slots", 32767, 1, 2, 0.95, 0.90, E::kCapacity, Exhausted::kFactorSlots, 5,
       {{2, 4, -1, 2}}},
      {"slot1", 32767, 100, 200, 0.95, 0.90, E::kCapacity, Exhausted::kFactorSlots, 1, {}},
      {"slot1k300", 32767, 100, 300, 0.95, 0.90, E::kCapacity, Exhausted::kFactorSlots, 1, {}},
      // A above 9999.999 never rejects what is impossible under K1; the rows
      // run to the lot's end.
      {"endless10", 10, 1, 2, 0.99999, 0.90, E::kNeverCloses, kNone, 0,
       {{2, 8, -1, -1}, {9, 9, 0, -1}, {10, 10, 1, -1}}},
      {"endless20", 20, 5, 6, 0.99999, 0.90, E::kNeverCloses, kNone, 0,
       {{2, 13, -1, -1}, {14, 14, 0, -1}, {15, 15, 1, -1}, {16, 17, 2, -1}, {18, 18, 3, -1},
        {19, 19, 4, -1}, {20, 20, 5, -1}}},
      {"endless50", 50, 2, 10, 0.99999, 0.90, E::kNeverCloses, kNone, 0,
       {{2, 11, -1, -1}, {12, 18, 0, -1}, {19, 25, 1, -1}, {26, 43, 2, -1}, {44, 45, 3, -1},
        {46, 47, 4, -1}, {48, 49, 5, -1}, {50, 50, 6, -1}}},
  };
  // clang-format on
  return plans;
}

const ReferencePlan& reference_plan(std::string_view name) {
  for (const ReferencePlan& plan : reference_plans()) {
    if (plan.name == name) return plan;
  }
  std::fprintf(stderr, "no reference plan named %.*s\n", static_cast<int>(name.size()),
               name.data());
  std::abort();
}

}  // namespace kestor::testing
