#include "engine/exact_search.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/factor_ledger.h"
#include "engine/plan_search.h"

namespace kestor {
namespace {

LotParameters lot(int32_t N, int32_t K1, int32_t K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

struct Levels {
  double one_minus_alpha, one_minus_beta;
};
constexpr Levels kLevels[] = {{0.5, 0.5}, {0.95, 0.90}, {0.99, 0.95}, {1.0, 0.9}, {0.8, 0.9}};
/// Further edges of the limits: B = 0, and B = 0 with A = 9999.999.
constexpr Levels kEdgeLevels[] = {{0.95, 1.0}, {1.0, 1.0}};

enum class Verdict { kAccept, kReject, kContinue };

/// The independent computation: each count's verdict from R(n, d) as an exact
/// rational of binomials, against A and B as the exact rationals the doubles
/// are, with the rules for counts impossible under a hypothesis.
class ExactVerdicts {
 public:
  explicit ExactVerdicts(const LotParameters& p)
      : N_(p.N), K1_(p.K1), K2_(p.K2), A_(p.reject_limit), B_(p.accept_limit) {}

  /// R(n, d). REQUIRES: both probabilities positive.
  mpq_class ratio(int64_t n, int64_t d) const {
    mpq_class r(binomial(K2_, d) * binomial(N_ - K2_, n - d),
                binomial(K1_, d) * binomial(N_ - K1_, n - d));
    r.canonicalize();
    return r;
  }

  Verdict verdict(int64_t n, int64_t d) const {
    const bool zero1 = d > K1_ || n - d > N_ - K1_;
    const bool zero2 = d > K2_ || n - d > N_ - K2_;
    if (zero1 && zero2) return d > K1_ ? Verdict::kReject : Verdict::kAccept;
    if (zero1) return Verdict::kReject;  // R = +infinity
    if (zero2) return Verdict::kAccept;  // R = 0
    const mpq_class r = ratio(n, d);
    if (r <= B_) return Verdict::kAccept;
    if (r > B_ && r >= A_) return Verdict::kReject;
    return Verdict::kContinue;
  }

  /// The numbers of sample size n from every count's verdict.
  PlanRow row(int64_t n) const {
    PlanRow row;
    row.n = static_cast<int32_t>(n);
    for (int64_t d = 0; d <= n; ++d) {
      const Verdict v = verdict(n, d);
      if (v == Verdict::kAccept) row.acceptance = static_cast<int32_t>(d);
      if (v == Verdict::kReject && !row.rejection) row.rejection = static_cast<int32_t>(d);
    }
    return row;
  }

 private:
  static mpz_class binomial(int64_t n, int64_t k) {
    mpz_class result;
    mpz_bin_uiui(result.get_mpz_t(), static_cast<unsigned long>(n), static_cast<unsigned long>(k));
    return result;
  }

  int64_t N_, K1_, K2_;
  mpq_class A_, B_;
};

std::string describe(const LotParameters& p) {
  char text[160];
  std::snprintf(text, sizeof text, "N=%d K1=%d K2=%d 1-alpha=%.17g 1-beta=%.17g", p.N, p.K1, p.K2,
                p.one_minus_alpha, p.one_minus_beta);
  return text;
}

/// Checks a row by the counts around its numbers, which by the monotone
/// ratio settle every count: a(n) accepts and a(n) + 1 does not (0 does not
/// when there is no acceptance number); r(n) rejects and r(n) - 1 does not
/// (n does not when there is no rejection number).
void expect_boundaries(const ExactVerdicts& exact, const PlanRow& row) {
  const int64_t n = row.n;
  SCOPED_TRACE(n);
  if (row.acceptance) {
    EXPECT_EQ(exact.verdict(n, *row.acceptance), Verdict::kAccept);
    if (*row.acceptance < n) {
      EXPECT_NE(exact.verdict(n, *row.acceptance + 1), Verdict::kAccept);
    }
  } else {
    EXPECT_NE(exact.verdict(n, 0), Verdict::kAccept);
  }
  if (row.rejection) {
    EXPECT_EQ(exact.verdict(n, *row.rejection), Verdict::kReject);
    if (*row.rejection > 0) {
      EXPECT_NE(exact.verdict(n, *row.rejection - 1), Verdict::kReject);
    }
  } else {
    EXPECT_NE(exact.verdict(n, n), Verdict::kReject);
  }
}

/// A complete plan whose only closing row is its last, each row checked at
/// its boundary counts.
void expect_plan_at_boundaries(const LotParameters& p, const PlanDesign& design) {
  SCOPED_TRACE(describe(p));
  ASSERT_EQ(design.end, DesignEnd::kComplete);
  ASSERT_TRUE(design.plan.complete());
  ASSERT_LE(design.plan.last_sample_size(), p.N);
  const ExactVerdicts exact(p);
  PlanCursor cursor(design.plan);
  for (int32_t n = 2; n <= design.plan.last_sample_size(); ++n) {
    PlanRow row = cursor.at(n);
    row.n = n;
    if (n < design.plan.last_sample_size()) {
      ASSERT_FALSE(row.closes()) << n;
    }
    expect_boundaries(exact, row);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ExactSearchTest, EveryDecisionOfEverySmallLotIsTheExactRationalOne) {
  // With the bound of the value carried along, and with it widened so that
  // the second looks and the exact integers take many more comparisons.
  for (const CarriedBound bound : {CarriedBound::kTight, CarriedBound::kLoose}) {
    ExactSearchCounts counts;
    int plans = 0;
    std::vector<Levels> all(std::begin(kLevels), std::end(kLevels));
    all.insert(all.end(), std::begin(kEdgeLevels), std::end(kEdgeLevels));
    for (const Levels& levels : all) {
      for (int N = 2; N <= 40; ++N) {
        for (int K1 = 1; K1 < N; ++K1) {
          for (int K2 = K1 + 1; K2 <= N; ++K2) {
            const LotParameters p = lot(N, K1, K2, levels.one_minus_alpha, levels.one_minus_beta);
            const PlanDesign design = design_exact_plan(p, {}, &counts, std::nullopt, bound);
            const ExactVerdicts exact(p);
            ASSERT_EQ(design.end, DesignEnd::kComplete) << describe(p);
            for (int n = 2;; ++n) {
              ASSERT_LE(n, N) << describe(p);  // every plan closes by n = N
              const PlanRow expected = exact.row(n);
              ASSERT_EQ(design.plan.row(n), expected) << describe(p) << " n=" << n;
              if (expected.closes()) {
                ASSERT_EQ(design.plan.last_sample_size(), n) << describe(p);
                break;
              }
            }
            ++plans;
          }
        }
      }
    }
    EXPECT_EQ(plans, 7 * 10660);  // sum over N of N(N-1)/2
    std::printf("small lots: %d plans; comparisons: %llu fast, %llu double-word, %llu exact\n",
                plans, static_cast<unsigned long long>(counts.fast),
                static_cast<unsigned long long>(counts.refined),
                static_cast<unsigned long long>(counts.exact));
  }
}

TEST(ExactSearchTest, RandomLargeLotsAtEveryBoundaryCount) {
  std::mt19937_64 random(20261224);
  for (int trial = 0; trial < 60; ++trial) {
    // Lots up to 2^31 - 1 with few nonconforming items under K1 and many
    // more under K2, whose plans stay short enough to check every sample size.
    const int32_t N = static_cast<int32_t>(std::exp(
        std::uniform_real_distribution<double>(std::log(1e3), std::log(2147483647.0))(random)));
    const int32_t K1 = std::uniform_int_distribution<int32_t>(1, 40)(random);
    const int32_t K2 =
        K1 + static_cast<int32_t>(N * std::uniform_real_distribution<double>(0.005, 0.5)(random));
    const Levels levels = kLevels[trial % 5];
    const LotParameters p = lot(N, K1, K2, levels.one_minus_alpha, levels.one_minus_beta);
    const PlanDesign design = design_exact_plan(p);
    expect_plan_at_boundaries(p, design);
    if (HasFailure()) return;
  }
}

struct TieCase {
  int32_t N, K1, K2;
  double one_minus_alpha, one_minus_beta;
};

TEST(ExactSearchTest, NearTiesTakeTheDoubleWordLook) {
  // 20 6 16 at 0.9/0.8: R(10, 6) is exactly 8 and A the double just above
  // it, so 6 does not reject at sample size 10. The others are lots whose
  // ratios come within the plain double's error bound of a limit.
  {
    const LotParameters p = lot(20, 6, 16, 0.9, 0.8);
    const ExactVerdicts exact(p);
    ASSERT_EQ(exact.ratio(10, 6), 8);
    ASSERT_GT(mpq_class(p.reject_limit), 8);
    EXPECT_EQ(exact.verdict(10, 6), Verdict::kContinue);
  }
  constexpr TieCase kNearTies[] = {
      {20, 6, 16, 0.9, 0.8},    {376, 2, 9, 0.8, 0.9},    {219, 29, 30, 0.95, 0.90},
      {1143, 43, 44, 0.9, 0.8}, {2897, 15, 16, 0.9, 0.8},
  };
  // The value each probe carries places them all; with its bound widened to
  // a plain double's, the second look does, and the plan is the same.
  for (const TieCase& tie : kNearTies) {
    const LotParameters p = lot(tie.N, tie.K1, tie.K2, tie.one_minus_alpha, tie.one_minus_beta);
    ExactSearchCounts tight;
    const PlanDesign design = design_exact_plan(p, {}, &tight);
    EXPECT_EQ(tight.refined + tight.exact, 0u) << describe(p);
    expect_plan_at_boundaries(p, design);
    ExactSearchCounts loose;
    const PlanDesign looked = design_exact_plan(p, {}, &loose, std::nullopt, CarriedBound::kLoose);
    EXPECT_GT(loose.refined, 0u) << describe(p);
    expect_plan_at_boundaries(p, looked);
  }
}

TEST(ExactSearchTest, LongPathLookedAtAfreshNearItsLimit) {
  // K1 = 1, K2 = 2: R(n, 0) = (N - 1 - n) / (N - 1), which at N = 2097164
  // comes within 4e-11 of B (N - 1) items of the acceptance limit, inside
  // the plain double's bound after two million sample sizes. Its second
  // look is made from R's own form of a few factors, not along the path of
  // two million; each step's rows are the exact rationals' at their
  // boundary counts, on both sides of the change. The value carried along
  // places it at once; with its bound widened to a plain double's, the
  // second look does.
  const LotParameters p = lot(2097164, 1, 2, 0.95, 0.90);
  ExactSearchCounts counts;
  const PlanDesign design = design_exact_plan(p, {}, &counts, std::nullopt, CarriedBound::kLoose);
  ASSERT_EQ(design.end, DesignEnd::kComplete);
  EXPECT_GT(counts.refined, 0u);
  EXPECT_EQ(design_exact_plan(p).plan, design.plan);
  const ExactVerdicts exact(p);
  for (const PlanRow& step : design.plan.steps()) {
    expect_boundaries(exact, design.plan.row(step.n));
    if (step.n > 2) expect_boundaries(exact, design.plan.row(step.n - 1));
  }
  EXPECT_TRUE(design.plan.last_row().closes());
}

TEST(ExactSearchTest, RatiosEqualToALimitAreSettledInExactIntegers) {
  // At 0.5/0.5 (A = B = 1) with K1 + K2 = N, R(2, 1) = K2 M2 / (K1 M1) is 1:
  // 1 accepts. At 0.75/0.75 A is exactly 3, a ratio these lots reach.
  for (const int32_t N : {1000, 2147483647}) {
    const LotParameters p = lot(N, N / 3, N - N / 3, 0.5, 0.5);
    ASSERT_EQ(ExactVerdicts(p).ratio(2, 1), 1);
  }
  constexpr TieCase kTies[] = {
      {1000, 333, 667, 0.5, 0.5}, {2147483647, 715827882, 1431655765, 0.5, 0.5},
      {247, 5, 15, 0.75, 0.75},   {490, 36, 108, 0.75, 0.75},
      {2513, 6, 10, 0.75, 0.75},  {1454, 133, 399, 0.75, 0.75},
  };
  for (const TieCase& tie : kTies) {
    const LotParameters p = lot(tie.N, tie.K1, tie.K2, tie.one_minus_alpha, tie.one_minus_beta);
    ExactSearchCounts counts;
    const PlanDesign design = design_exact_plan(p, {}, &counts);
    EXPECT_GT(counts.exact, 0u) << describe(p);
    expect_plan_at_boundaries(p, design);
  }
}

TEST(ExactSearchTest, LongPlanReportsProgressAndKeepsItsSteps) {
  // The benchmark's lot, about 440 000 sample sizes, and one of twice as
  // many from a lot whose two probes walk on two threads.
  for (const LotParameters& p :
       {lot(1000000, 10000, 50000, 0.95, 0.90), lot(2000000, 20000, 100000, 0.95, 0.90)}) {
    std::vector<int32_t> reached;
    const PlanDesign design = design_exact_plan(p, [&](int32_t n) { reached.push_back(n); });
    ASSERT_EQ(design.end, DesignEnd::kComplete);
    const int32_t last = design.plan.last_sample_size();
    ASSERT_GT(last, 300000);
    ASSERT_EQ(reached.size(), static_cast<std::size_t>(last / 65536));
    for (std::size_t i = 0; i < reached.size(); ++i) EXPECT_EQ(reached[i], 65536 * (i + 1));
    // A row per change of the numbers: each rises by at most one per sample size.
    EXPECT_LT(design.plan.steps().size(), static_cast<std::size_t>(last) / 10);
    // A sample of its rows, each exact at its boundary counts.
    const ExactVerdicts exact(p);
    for (int32_t n : {2, 3, 1000, 65536, 200003, last - 1, last}) {
      expect_boundaries(exact, design.plan.row(n));
    }
    EXPECT_TRUE(design.plan.last_row().closes());
    EXPECT_FALSE(design.plan.row(last - 1).closes());
  }
}

/// Records the classic search's judged ratios of each sample size.
class RatioRecorder final : public SearchObserver {
 public:
  struct Judged {
    int32_t n, count;
    double spr;
  };
  explicit RatioRecorder(const PlanState& state) : state_(state) {}
  void search_started() override {}
  bool sample_size_started(int16_t n) override { return n <= limit_; }
  void ratio_judged(int16_t def, int16_t, double spr, int16_t, int16_t, int16_t, int16_t) override {
    judged.push_back({state_.n, def, spr});
  }
  void sample_size_finished() override {}
  void factor_beyond_table(int16_t) override {}

  int16_t limit_ = 0;
  std::vector<Judged> judged;

 private:
  const PlanState& state_;
};

/// The classic verdict of a judged ratio: at d = 0 the ratio is compared
/// with B only; at d >= 1 with B, then A.
Verdict classic_verdict(int32_t count, double spr, const LotParameters& p) {
  if (spr <= p.accept_limit) return Verdict::kAccept;
  if (count > 0 && spr >= p.reject_limit) return Verdict::kReject;
  return Verdict::kContinue;
}

TEST(ExactSearchTest, AgreesWithTheClassicSearchWhereItsDoublesAgree) {
  std::vector<LotParameters> lots;
  for (const Levels& levels : kLevels) {
    for (int N = 2; N <= 40; ++N) {
      for (int K1 = 1; K1 < N; ++K1) {
        for (int K2 = K1 + 1; K2 <= N; ++K2) {
          lots.push_back(lot(N, K1, K2, levels.one_minus_alpha, levels.one_minus_beta));
        }
      }
    }
  }
  std::mt19937_64 random(31);
  for (int i = 0; i < 400; ++i) {
    const int N = std::uniform_int_distribution<int>(51, 3000)(random);
    const int K1 = std::uniform_int_distribution<int>(1, N / 5)(random);
    const int K2 = std::uniform_int_distribution<int>(K1 + 1, std::min(N, 5 * K1 + 5))(random);
    const Levels levels = kLevels[i % 5];
    lots.push_back(lot(N, K1, K2, levels.one_minus_alpha, levels.one_minus_beta));
  }
  int compared = 0, differing_rows = 0;
  for (const LotParameters& p : lots) {
    const PlanParameters classic_params = classic_parameters(p);
    const PlanDesign classic = design_classic_plan(classic_params);
    if (classic.end != DesignEnd::kComplete) continue;
    ++compared;
    const PlanDesign exact_design = design_exact_plan(p);
    const int32_t last =
        std::max(classic.plan.last_sample_size(), exact_design.plan.last_sample_size());
    std::vector<int32_t> differing;
    for (int32_t n = 2; n <= last; ++n) {
      // A plan that has closed reads as ended for the other's sample sizes.
      const bool in_classic = n <= classic.plan.last_sample_size();
      const bool in_exact = n <= exact_design.plan.last_sample_size();
      if (in_classic != in_exact || classic.plan.row(n) != exact_design.plan.row(n)) {
        differing.push_back(n);
      }
    }
    if (differing.empty()) continue;
    // Each differing sample size holds a count whose classic double ratio
    // lies on the other side of a limit than the exact ratio.
    PlanState state;
    RatioRecorder recorder(state);
    recorder.limit_ = static_cast<int16_t>(last);
    FactorLedger ledger(&recorder);
    PlanSearch search(classic_params, state, ledger, recorder);
    search.run();
    const ExactVerdicts exact(p);
    for (int32_t n : differing) {
      ++differing_rows;
      bool explained = false;
      for (const RatioRecorder::Judged& j : recorder.judged) {
        if (j.n != n) continue;
        const Verdict theirs = classic_verdict(j.count, j.spr, p);
        const Verdict ours = exact.verdict(n, j.count);
        if (theirs == ours) continue;
        explained = true;
        const bool finite = j.count <= p.K1 && n - j.count <= p.N - p.K2;
        std::printf("%s n=%d d=%d: classic ratio %.17g, exact ratio %s (%.17g); A=%.17g B=%.17g\n",
                    describe(p).c_str(), n, j.count, j.spr,
                    finite ? exact.ratio(n, j.count).get_str().c_str() : "0 or infinite",
                    finite ? exact.ratio(n, j.count).get_d() : 0.0, p.reject_limit, p.accept_limit);
      }
      EXPECT_TRUE(explained) << describe(p) << " n=" << n << ": the rows differ unexplained";
    }
  }
  EXPECT_GT(compared, 10000);
  std::printf("classic agreement: %d plans compared, %d rows differ\n", compared, differing_rows);
}

}  // namespace
}  // namespace kestor
