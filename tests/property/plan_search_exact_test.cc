// The plan search over random small lots, checked against the hypergeometric
// ratios worked out exactly in rationals: every ratio it reports, every
// acceptance and rejection, where each sample size's defect loop stops and
// the sample size at which the plan completes.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/plan_search.h"
#include "tests/support/test_support.h"

namespace kestor {
namespace {

constexpr int kLargestLot = 200;
/// Sample sizes judged beyond the lot size before a plan is given up.
constexpr int kSizesBeyondLot = 5;
/// The relative difference within which two ratios count as one.
const mpq_class kTolerance(mpz_class(1), mpz_class("1000000000000"));

/// The binomial coefficients C(a, b) for 0 <= b <= a <= kLargestLot.
class Binomials {
 public:
  Binomials() : rows_(kLargestLot + 1) {
    for (int a = 0; a <= kLargestLot; ++a) {
      rows_[a].resize(a + 1);
      rows_[a][0] = rows_[a][a] = 1;
      for (int b = 1; b < a; ++b) rows_[a][b] = rows_[a - 1][b - 1] + rows_[a - 1][b];
    }
  }
  /// 0 outside 0 <= b <= a.
  mpz_class operator()(int a, int b) const { return b < 0 || b > a ? mpz_class(0) : rows_[a][b]; }

 private:
  std::vector<std::vector<mpz_class>> rows_;
};

struct Row {
  int def, size;
  double spr;
  int lan, srn;
};

class RowRecorder final : public SearchObserver {
 public:
  explicit RowRecorder(int last_size) : last_size_(last_size) {}
  void search_started() override {}
  bool sample_size_started(int16_t n) override {
    started.push_back(n);
    return n <= last_size_;
  }
  void ratio_judged(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn, int16_t,
                    int16_t) override {
    rows.push_back({def, size, spr, lan, srn});
  }
  void sample_size_finished() override {}
  void factor_beyond_table(int16_t) override { ++notices; }

  std::vector<int> started;
  std::vector<Row> rows;
  int notices = 0;

 private:
  int last_size_;
};

/// How the exact ratio of one (n, d) judges, with `spr` the search's ratio.
struct Verdict {
  bool accepts;
  bool rejects;
  bool ends_loop;  ///< above A: no larger count is evaluated
};

/// What a sample of the lot held, over all lots.
struct Tally {
  long rows = 0;
  long both_positive = 0;
  long only_k1_zero = 0;
  long only_k2_zero = 0;
  long both_zero = 0;
  long near_limit = 0;
  int complete = 0;
  int given_up = 0;
  int with_infinite_A = 0;
};

class ExactLot {
 public:
  ExactLot(const Binomials& c, const PlanParameters& p, Tally& tally)
      : c_(c), p_(p), A_(p.reject_limit), B_(p.accept_limit), tally_(tally) {}

  /// Checks the search's ratio for d nonconforming items in a sample of n
  /// and returns how the exact ratio judges it.
  Verdict judge(int n, int d, double spr) {
    ++tally_.rows;
    // h(d; n, K) = C(K, d) C(N - K, n - d) / C(N, n); the C(N, n) cancels in
    // the ratio and is 0 beyond the lot, as is every numerator here.
    const mpz_class under_k2 = c_(p_.K2, d) * c_(p_.N - p_.K2, n - d);
    const mpz_class under_k1 = c_(p_.K1, d) * c_(p_.N - p_.K1, n - d);
    mpq_class exact;
    if (under_k1 == 0 && under_k2 == 0) {
      // Undefined: whatever the search makes of it stands.
      ++tally_.both_zero;
      return from_double(spr);
    }
    if (under_k2 == 0) {
      ++tally_.only_k2_zero;
      EXPECT_EQ(spr, 0.0) << "n " << n << " d " << d;
      exact = 0;
    } else if (under_k1 == 0) {
      ++tally_.only_k1_zero;
      EXPECT_EQ(spr, kInfiniteRatio) << "n " << n << " d " << d;
      exact = mpq_class(kInfiniteRatio);
    } else {
      ++tally_.both_positive;
      exact = mpq_class(under_k2, under_k1);
      exact.canonicalize();
      const mpq_class error = abs(mpq_class(spr) - exact);
      const mpq_class allowed = exact * kTolerance;
      EXPECT_LE(error, allowed) << "n " << n << " d " << d << ": SPR " << spr << ", exactly "
                                << exact.get_d();
      if (near(exact, A_) || near(exact, B_)) {
        ++tally_.near_limit;
        return from_double(spr);
      }
    }
    const bool accepts = exact <= B_;
    return {accepts, !accepts && exact >= A_, exact > A_};
  }

 private:
  /// The comparisons of the search made on its own ratio.
  Verdict from_double(double spr) const {
    const bool accepts = spr <= p_.accept_limit;
    return {accepts, !accepts && spr >= p_.reject_limit, spr > p_.reject_limit};
  }

  static bool near(const mpq_class& x, const mpq_class& limit) {
    return mpq_class(abs(x - limit)) <= mpq_class(limit * kTolerance);
  }

  const Binomials& c_;
  const PlanParameters& p_;
  const mpq_class A_;  // the exact values of the two doubles
  const mpq_class B_;
  Tally& tally_;
};

/// Runs the search on one lot and checks every row it reports, in order.
void check_lot(const Binomials& c, const PlanParameters& p, Tally& tally) {
  const int last_size = p.N + kSizesBeyondLot;
  PlanState state;
  RowRecorder recorder(last_size);
  FactorLedger ledger(&recorder);
  const DesignEnd end = PlanSearch(p, state, ledger, recorder).run();
  ASSERT_TRUE(end == DesignEnd::kComplete || end == DesignEnd::kLotEnd)
      << "ended " << static_cast<int>(end);
  ASSERT_EQ(recorder.notices, 0);
  ExactLot exact(c, p, tally);

  std::size_t next = 0;  // the next row to check
  for (int n = 2;; ++n) {
    ASSERT_LT(static_cast<std::size_t>(n - 2), recorder.started.size())
        << "the search ended after sample size " << n - 1 << ", which leaves the plan open";
    ASSERT_EQ(recorder.started[n - 2], n);
    if (n > last_size) {
      ASSERT_EQ(end, DesignEnd::kLotEnd);
      ASSERT_EQ(recorder.started.size(), static_cast<std::size_t>(n - 1));
      break;
    }
    int lan = kNoAcceptance;
    int srn = kNoRejection;
    int maxlan = 0;
    int minsrn = kNoRejection;
    for (int d = 0; d <= n; ++d) {
      ASSERT_LT(next, recorder.rows.size()) << "n " << n << " d " << d;
      const Row& row = recorder.rows[next++];
      ASSERT_EQ(row.size, n);
      ASSERT_EQ(row.def, d) << "n " << n;
      const Verdict v = exact.judge(n, d, row.spr);
      // No nonconforming item: compared with B only.
      if (v.accepts) {
        lan = d;
      } else if (v.rejects && d > 0) {
        srn = d;
      }
      if (lan > maxlan) maxlan = lan;
      if (srn < minsrn) minsrn = srn;
      ASSERT_EQ(row.lan, lan) << "n " << n << " d " << d << " SPR " << row.spr;
      ASSERT_EQ(row.srn, srn) << "n " << n << " d " << d << " SPR " << row.spr;
      if (d > 0 && v.ends_loop) break;
    }
    const bool complete = lan >= 0 && srn != kNoRejection && minsrn - maxlan == 1;
    if (complete) {
      ASSERT_EQ(end, DesignEnd::kComplete) << "complete at n " << n;
      ASSERT_EQ(state.n, n);
      ASSERT_EQ(recorder.started.size(), static_cast<std::size_t>(n - 1));
      ++tally.complete;
      break;
    }
  }
  ASSERT_EQ(next, recorder.rows.size()) << "rows beyond the last sample size";
  if (end == DesignEnd::kLotEnd) ++tally.given_up;
  if (p.alpha == 0.0) ++tally.with_infinite_A;
}

TEST(PlanSearchExactTest, RandomSmallLotsJudgeAsTheExactRatios) {
  constexpr int kLots = 500;
  // 0.99999 for 1-alpha puts A above the infinite ratio: such plans reject
  // nothing that is impossible under K1, and many never complete.
  constexpr double kProbabilities[] = {0.5, 0.8, 0.9, 0.95, 0.99, 0.999, 0.99999, 1.0};
  const Binomials c;
  std::mt19937 random(20240611);
  // Plain modulo keeps the lots the same with every standard library.
  const auto pick = [&random](int lo, int hi) {
    return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1));
  };
  Tally tally;
  for (int lot = 0; lot < kLots && !HasFailure(); ++lot) {
    // Half the lots small, where every edge is near.
    const int N = pick(2, lot % 2 == 0 ? 20 : kLargestLot);
    const int K1 = pick(1, N - 1);
    const int K2 = pick(K1 + 1, N);
    const double one_minus_alpha = kProbabilities[pick(0, 7)];
    const double one_minus_beta = kProbabilities[pick(0, 7)];
    const PlanParameters p = testing::plan_parameters(N, K1, K2, one_minus_alpha, one_minus_beta);
    SCOPED_TRACE(::testing::Message()
                 << "lot " << lot << ": N " << N << " K1 " << K1 << " K2 " << K2 << " 1-alpha "
                 << one_minus_alpha << " 1-beta " << one_minus_beta);
    check_lot(c, p, tally);
  }
  std::printf(
      "%d lots, %ld rows: %ld with both probabilities positive, %ld with only the one under K1 "
      "0, %ld with only the one under K2 0, %ld with both 0, %ld within 1e-12 of a limit; %d "
      "plans complete, %d given up after sample size N + %d, %d with A = 9999.999\n",
      kLots, tally.rows, tally.both_positive, tally.only_k1_zero, tally.only_k2_zero,
      tally.both_zero, tally.near_limit, tally.complete, tally.given_up, kSizesBeyondLot,
      tally.with_infinite_A);
  // The sample reached every kind of ratio and both ends of a search.
  if (!HasFailure()) {
    EXPECT_GT(tally.both_positive, 0);
    EXPECT_GT(tally.only_k1_zero, 0);
    EXPECT_GT(tally.only_k2_zero, 0);
    EXPECT_GT(tally.near_limit, 0);
    EXPECT_GT(tally.complete, 0);
    EXPECT_GT(tally.given_up, 0);
    EXPECT_GT(tally.with_infinite_A, 0);
  }
}

}  // namespace
}  // namespace kestor
