#include "engine/plan_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/plan.h"
#include "tests/test_support.h"

namespace kestor {
namespace {

using testing::plan_parameters;

/// One sample size's numbers, -1 for none.
struct Judged {
  int n;
  int acc;
  int rej;
  bool operator==(const Judged&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Judged& j) {
  return os << "{" << j.n << ", " << j.acc << ", " << j.rej << "}";
}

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
  void ratio_judged(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn,
                    int16_t hii, int16_t zpw) override {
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
  SearchEnd end;
};

/// Expands {from, to, acc, rej} ranges into one entry per sample size.
std::vector<Judged> ranges(std::initializer_list<std::array<int, 4>> spans) {
  std::vector<Judged> out;
  for (const auto& s : spans) {
    for (int n = s[0]; n <= s[1]; ++n) out.push_back({n, s[2], s[3]});
  }
  return out;
}

TEST(PlanSearchTest, LotOfHundredCompletesAtFiftyThree) {
  SearchRun run(plan_parameters(100, 2, 10, 0.95, 0.90));
  EXPECT_EQ(run.end, SearchEnd::kComplete);
  EXPECT_EQ(run.recorder.judged,
            ranges({{2, 12, -1, 2}, {13, 23, -1, 3}, {24, 37, 0, 3}, {38, 52, 1, 3},
                    {53, 53, 2, 3}}));
  EXPECT_EQ(run.recorder.starts, 1);
  EXPECT_EQ(run.recorder.shown.front(), 2);
  EXPECT_EQ(run.state.aborted, 0);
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

struct Case {
  const char* name;
  int N, K1, K2;
  double oma, omb;
  SearchEnd end;
  Judged last;  // the sample size at which the run ended, as judged
};

class PlanSearchEndsTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlanSearchEndsTest, EndsWhereStated) {
  const Case& c = GetParam();
  SearchRun run(plan_parameters(c.N, c.K1, c.K2, c.oma, c.omb));
  EXPECT_EQ(run.end, c.end);
  ASSERT_FALSE(run.recorder.judged.empty());
  EXPECT_EQ(run.recorder.judged.back(), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Stated, PlanSearchEndsTest,
    ::testing::Values(
        Case{"LotOfTwo", 2, 1, 2, 0.95, 0.90, SearchEnd::kComplete, {2, 1, 2}},
        Case{"EqualLimits", 10, 3, 7, 0.5, 0.5, SearchEnd::kComplete, {2, 1, 2}},
        Case{"WholeLot", 20, 5, 6, 0.95, 0.90, SearchEnd::kComplete, {20, 5, 6}},
        Case{"AlphaZero", 50, 2, 10, 1.0, 0.90, SearchEnd::kComplete, {26, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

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

TEST(PlanSearchTest, CertainRejectionAcceptsOnlyImpossibleCounts) {
  // B = 0: the first acceptance number comes where h(0; n, K2) becomes 0.
  SearchRun run(plan_parameters(50, 2, 10, 0.95, 1.0), 45);
  for (const Judged& j : run.recorder.judged) {
    EXPECT_EQ(j.acc >= 0, j.n >= 41) << j.n;
  }
}

TEST(PlanSearchTest, RejectLimitAboveInfinityNeverRejects) {
  SearchRun run(plan_parameters(20, 5, 6, 0.99999, 0.90), 60);
  EXPECT_EQ(run.end, SearchEnd::kHalted);
  for (const Judged& j : run.recorder.judged) EXPECT_EQ(j.rej, -1) << j.n;
  EXPECT_EQ(run.recorder.judged[18], (Judged{20, 5, -1}));
  EXPECT_EQ(run.recorder.judged.back().n, 60);
}

TEST(PlanSearchTest, SecondFactorBeyondTheTableBeforeTheFirstSampleSize) {
  SearchRun run(plan_parameters(32767, 100, 200, 0.95, 0.90));
  EXPECT_EQ(run.end, SearchEnd::kExhausted);
  EXPECT_EQ(run.ledger.exhausted(), Exhausted::kFactorSlots);
  EXPECT_EQ(run.state.n, 1);
  EXPECT_EQ(run.state.aborted, 1);
  EXPECT_EQ(run.state.lan, 0);
  EXPECT_EQ(run.state.srn, 0);
  EXPECT_EQ(run.state.maxlan, 0);
  EXPECT_EQ(run.state.minsrn, 0);
  EXPECT_TRUE(run.recorder.judged.empty());
  EXPECT_TRUE(run.recorder.shown.empty());
  EXPECT_EQ(run.recorder.notices, (std::vector<int>{10889, 16333}));
}

TEST(PlanSearchTest, BothSlotsHoldingTheSameFactorDoNotFreeThem) {
  SearchRun run(plan_parameters(32767, 1, 2, 0.95, 0.90));
  EXPECT_EQ(run.end, SearchEnd::kExhausted);
  EXPECT_EQ(run.state.n, 5);
  EXPECT_EQ(run.ledger.nfac(), 16381);
  EXPECT_EQ(run.ledger.dfac(), 16381);
  EXPECT_EQ(run.state.lan, kNoAcceptance);
  EXPECT_EQ(run.state.srn, kNoRejection);
}

TEST(PlanSearchTest, WordStoresRunOutAtTheStatedSampleSizes) {
  struct WordCase {
    int N, K1, K2;
    double oma, omb;
    Exhausted exhausted;
    int n;
  };
  for (const WordCase& c : {WordCase{3000, 30, 300, 0.95, 0.90, Exhausted::kDenominatorWords, 263},
                            WordCase{10000, 100, 1000, 0.95, 0.90, Exhausted::kNumeratorWords, 212},
                            WordCase{9000, 100, 3000, 0.99, 0.99, Exhausted::kDenominatorWords, 271}}) {
    SearchRun run(plan_parameters(c.N, c.K1, c.K2, c.oma, c.omb));
    EXPECT_EQ(run.end, SearchEnd::kExhausted) << c.N;
    EXPECT_EQ(run.ledger.exhausted(), c.exhausted) << c.N;
    EXPECT_EQ(run.state.n, c.n) << c.N;
    EXPECT_EQ(run.state.aborted, 1);
  }
  SearchRun lot3000(plan_parameters(3000, 30, 300, 0.95, 0.90));
  EXPECT_EQ(lot3000.state.maxlan, 9);
  EXPECT_EQ(lot3000.state.minsrn, 12);
}

TEST(PlanSearchTest, FactorBeyondTheTableEndsTheRunBeforeSampleSizeThree) {
  SearchRun run(plan_parameters(10011, 2, 10, 0.95, 0.90));
  EXPECT_EQ(run.end, SearchEnd::kExhausted);
  EXPECT_EQ(run.state.n, 2);
  EXPECT_EQ(run.recorder.judged.size(), 1u);
  // 10009 enters below the line at the start and above it in the defect loop
  // of sample size 2; 10007 then finds the denominator slot taken.
  EXPECT_EQ(run.recorder.notices, (std::vector<int>{10009, 10009, 10007}));
}

}  // namespace
}  // namespace kestor
