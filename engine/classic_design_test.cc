#include "engine/classic_design.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/reference_plans.h"

namespace kestor {
namespace {

using testing::KnownRow;
using testing::ReferenceEnd;
using testing::ReferencePlan;

/// The plan's numbers, one entry per sample size.
std::vector<KnownRow> rows_of(const SamplingPlan& plan) {
  std::vector<KnownRow> rows;
  for (int n = 2; n <= plan.last_sample_size(); ++n) {
    const PlanRow row = plan.row(n);
    rows.push_back({n, row.acceptance.value_or(-1), row.rejection.value_or(-1)});
  }
  return rows;
}

// Every sample size whose defect loop finished, up to the closing one, to
// the capacity abort, or, when nothing impossible under K1 rejects and the
// plan never closes, to the whole lot: beyond sample size N nothing could be
// drawn.
TEST(ClassicDesignTest, CapturesTheReferencePlans) {
  for (const ReferencePlan& reference : testing::reference_plans()) {
    SCOPED_TRACE(reference.name);
    const PlanDesign d = design_classic_plan(reference.parameters());
    switch (reference.end) {
      case ReferenceEnd::kCloses:
        EXPECT_EQ(d.end, DesignEnd::kComplete);
        EXPECT_EQ(d.exhausted, Exhausted::kNone);
        EXPECT_TRUE(d.plan.complete());
        break;
      case ReferenceEnd::kCapacity:
        EXPECT_EQ(d.end, DesignEnd::kExhausted);
        EXPECT_EQ(d.exhausted, reference.capacity);
        EXPECT_EQ(d.abort_sample_size, reference.abort_sample_size);
        EXPECT_FALSE(d.plan.complete());
        break;
      case ReferenceEnd::kNeverCloses:
        EXPECT_EQ(d.end, DesignEnd::kLotEnd);
        EXPECT_EQ(d.plan.last_sample_size(), reference.N);
        EXPECT_FALSE(d.plan.complete());
        break;
    }
    EXPECT_EQ(d.plan.lot_size(), reference.N);
    EXPECT_EQ(d.plan.last_sample_size(), reference.last_known());
    EXPECT_EQ(rows_of(d.plan), testing::known_rows(reference));
  }
}

TEST(ClassicDesignTest, KeepsTheFactorSlotsAtTheAbort) {
  const PlanDesign slots = design_classic_plan(testing::reference_plan("slots").parameters());
  EXPECT_EQ(slots.nfac, 16381);
  EXPECT_EQ(slots.dfac, 16381);
}

}  // namespace
}  // namespace kestor
