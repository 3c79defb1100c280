#include "engine/plan_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/plan.h"
#include "tests/support/reference_plans.h"
#include "tests/support/test_support.h"

namespace kestor {
namespace {

using testing::plan_parameters;
using testing::ReferenceEnd;
using testing::ReferencePlan;

/// One sample size's numbers, -1 for none.
using Judged = testing::KnownRow;

struct Row {
  int def, size;
  double spr;
  int lan, srn, hii, zpw;
};

class Recorder final : public SearchObserver {
 public:
  explicit Recorder(const PlanState& state, int stop_after = 32767)
      : state_(state), stop_after_(stop_after) {}
  void search_started() override { ++starts; }
  bool sample_size_started(int16_t n) override {
    shown.push_back(n);
    return n <= stop_after_;
  }
  void ratio_judged(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn, int16_t hii,
                    int16_t zpw) override {
    rows.push_back({def, size, spr, lan, srn, hii, zpw});
  }
  void sample_size_finished() override {
    const PlanState& s = state_;
    const PlanRow row = classic_plan_row(s.n, s.lan, s.maxlan, s.srn, s.minsrn);
    judged.push_back({s.n, row.acceptance.value_or(-1), row.rejection.value_or(-1)});
  }
  void factor_beyond_table(int16_t value) override { notices.push_back(value); }

  int starts = 0;
  std::vector<int> shown;
  std::vector<Judged> judged;
  std::vector<Row> rows;
  std::vector<int> notices;

 private:
  const PlanState& state_;
  int stop_after_;
};

struct SearchRun {
  explicit SearchRun(const PlanParameters& p, int stop_after = 32767)
      : params(p), recorder(state, stop_after), ledger(&recorder) {
    end = PlanSearch(params, state, ledger, recorder).run();
  }
  PlanParameters params;
  PlanState state;
  Recorder recorder;
  FactorLedger ledger;
  DesignEnd end;
};

/// A plan that never closes goes on past N, to the last 16-bit sample size;
/// the observer halts it here.
constexpr int kEndlessStop = 60;

TEST(PlanSearchTest, EndsAndJudgesAsTheReferencePlans) {
  for (const ReferencePlan& plan : testing::reference_plans()) {
    SCOPED_TRACE(plan.name);
    const bool endless = plan.end == ReferenceEnd::kNeverCloses;
    SearchRun run(plan.parameters(), endless ? kEndlessStop : 32767);
    std::vector<Judged> judged = run.recorder.judged;
    switch (plan.end) {
      case ReferenceEnd::kCloses:
        EXPECT_EQ(run.end, DesignEnd::kComplete);
        EXPECT_EQ(run.state.aborted, 0);
        break;
      case ReferenceEnd::kCapacity:
        EXPECT_EQ(run.end, DesignEnd::kExhausted);
        EXPECT_EQ(run.ledger.exhausted(), plan.capacity);
        EXPECT_EQ(run.state.n, plan.abort_sample_size);
        EXPECT_EQ(run.state.aborted, 1);
        // Before the first sample size nothing is shown.
        EXPECT_EQ(run.recorder.shown.empty(), plan.abort_sample_size == 1);
        break;
      case ReferenceEnd::kNeverCloses:
        EXPECT_EQ(run.end, DesignEnd::kLotEnd);
        EXPECT_EQ(run.state.aborted, 0);  // halted, not past the 16-bit sample sizes
        ASSERT_FALSE(judged.empty());
        EXPECT_EQ(judged.back().n, kEndlessStop);
        for (const Judged& j : judged) EXPECT_EQ(j.rejection, -1) << j.n;
        // Beyond N nothing is known of the plan.
        if (judged.size() > static_cast<std::size_t>(plan.N - 1)) judged.resize(plan.N - 1);
        break;
    }
    // Every sample size the search finished, and no other.
    EXPECT_EQ(judged, testing::known_rows(plan));
  }
}

TEST(PlanSearchTest, LotOfHundredReportsEveryRatioInOrder) {
  SearchRun run(testing::reference_plan("n100").parameters());
  EXPECT_EQ(run.recorder.starts, 1);
  EXPECT_EQ(run.recorder.shown.front(), 2);
  // Every row of a sample size ends at the first ratio above A or at def = n.
  const double A = run.params.reject_limit;
  for (std::size_t i = 0; i + 1 < run.recorder.rows.size(); ++i) {
    const Row& r = run.recorder.rows[i];
    const Row& next = run.recorder.rows[i + 1];
    const bool last_of_size = next.size != r.size;
    EXPECT_EQ(last_of_size, r.spr > A || r.def == r.size) << "n " << r.size << " d " << r.def;
    if (r.def == 0) {
      EXPECT_EQ(r.srn, kNoRejection);
    }
    EXPECT_LE(r.hii, next.hii);
  }
}

TEST(PlanSearchTest, RatiosOfALotOfTwo) {
  SearchRun run(plan_parameters(2, 1, 2, 0.95, 0.90));
  ASSERT_EQ(run.recorder.rows.size(), 3u);
  // def 1: the ratio is 0 (a zero factor above the line), def 2: infinite.
  EXPECT_EQ(run.recorder.rows[1].spr, 0.0);
  EXPECT_EQ(run.recorder.rows[1].zpw, 1);
  EXPECT_EQ(run.recorder.rows[2].spr, 9999.999);
  EXPECT_EQ(run.recorder.rows[2].zpw, -1);
}

TEST(PlanSearchTest, RatioOfExactlyOneAccepts) {
  // K2 = N - K1: at sample size 2 one nonconforming item gives exactly 1.
  SearchRun run(plan_parameters(10, 3, 7, 0.5, 0.5));
  ASSERT_GE(run.recorder.rows.size(), 2u);
  EXPECT_EQ(run.recorder.rows[1].spr, 1.0);
  EXPECT_EQ(run.recorder.rows[1].lan, 1);
}

TEST(PlanSearchTest, SecondFactorBeyondTheTableBeforeTheFirstSampleSize) {
  SearchRun run(testing::reference_plan("slot1").parameters());
  EXPECT_EQ(run.state.lan, 0);
  EXPECT_EQ(run.state.srn, 0);
  EXPECT_EQ(run.state.maxlan, 0);
  EXPECT_EQ(run.state.minsrn, 0);
  EXPECT_EQ(run.recorder.notices, (std::vector<int>{10889, 16333}));
}

TEST(PlanSearchTest, BothSlotsHoldingTheSameFactorDoNotFreeThem) {
  SearchRun run(testing::reference_plan("slots").parameters());
  EXPECT_EQ(run.ledger.nfac(), 16381);
  EXPECT_EQ(run.ledger.dfac(), 16381);
  EXPECT_EQ(run.state.lan, kNoAcceptance);
  EXPECT_EQ(run.state.srn, kNoRejection);
}

TEST(PlanSearchTest, WordStoresRunOutAfterTheLastRow) {
  // The state at the abort holds the numbers of the plan report's last row.
  SearchRun lot3000(testing::reference_plan("abort263").parameters());
  EXPECT_EQ(lot3000.state.maxlan, 9);
  EXPECT_EQ(lot3000.state.minsrn, 12);
}

TEST(PlanSearchTest, FactorBeyondTheTableEndsTheRunBeforeSampleSizeThree) {
  SearchRun run(testing::reference_plan("n10011").parameters());
  // 10009 enters below the line at the start and above it in the defect loop
  // of sample size 2; 10007 then finds the denominator slot taken.
  EXPECT_EQ(run.recorder.notices, (std::vector<int>{10009, 10009, 10007}));
}

}  // namespace
}  // namespace kestor
