// The logarithm of the exact likelihood ratio of a lot, and the rows of the
// sequential ratio test with given limits on it.
//
// For a lot of N items, K1 < K2 <= N, and a count of d nonconforming among
// n drawn (m = n - d conforming),
//
//   R(n, d) = h(d; n, K2) / h(d; n, K1),   ln R(n, d) = G[d] + H[m],
//   G[d] = sum_{i < d} ln((K2 - i) / (K1 - i)),
//   H[m] = sum_{j < m} ln((M2 - j) / (M1 - j)),   M1 = N - K1, M2 = N - K2,
//
// with ln R = +infinity where d > K1 (the count is impossible under K1; a
// count impossible under both rejects, as in the exact search) and
// -infinity where d <= K1 and m > M2. G rises with d and H falls with m, so
// ln R rises with d at a fixed n and falls with n at a fixed d.
//
// G and H are running sums, extended only as far as the counts asked for:
// the memory follows the largest d and m met, never the lot's size.
//
// Error bound. Each term is formed from one rounded quotient of two counts
// (exact as doubles): as log1p(q) with q = (K2 - K1) / (K1 - i) for G, and
// for H as log1p(-q), q = (K2 - K1) / (M1 - j), while q <= 1/2, else as the
// log of the rounded quotient (M2 - j) / (M1 - j). With u = 2^-53 and log
// and log1p within 2 ulp (glibc's and musl's are), each term errs by at most
// 6u of its size: the rounded quotient moves log1p by at most u q / (1 + q)
// <= u log1p(q), or by 1.45u |log1p(-q)| for q <= 1/2; the log of a rounded
// quotient by u <= 1.45u |term| where |term| >= ln 2. The sums are carried
// in double-word arithmetic, which adds at most 2^-70 of the sum below 2^31
// terms; the final double adds 2u of |ln R|. Hence
//
//   |computed ln R - ln R| <= 7u (G[d] + |H[m]|) + 2u |computed ln R|,
//
// which error_bound() returns (rounded up).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/double_word.h"
#include "engine/plan.h"

namespace kestor {

class LogRatio {
 public:
  /// REQUIRES: 0 <= K1 < K2 <= N. With K1 = 0 every count above 0 is
  /// impossible under K1, and ln R(n, 0) = H[n].
  LogRatio(int32_t N, int32_t K1, int32_t K2);

  LogRatio(const LogRatio&) = delete;
  LogRatio& operator=(const LogRatio&) = delete;

  int32_t lot_size() const { return N_; }
  int32_t low() const { return K1_; }
  int32_t high() const { return K2_; }

  /// ln R(n, d): +infinity where d > K1, -infinity where d <= K1 and
  /// n - d > N - K2, else finite. REQUIRES: 0 <= d <= n <= N.
  double operator()(int64_t n, int64_t d) {
    if (d > K1_) return std::numeric_limits<double>::infinity();
    const int64_t m = n - d;
    if (m > M2_) return -std::numeric_limits<double>::infinity();
    const DoubleWord& gd = g(d);
    const DoubleWord& hm = h(m);
    return (gd.hi + hm.hi) + (gd.lo + hm.lo);
  }
  /// A bound on the error of operator()(n, d) where that is finite.
  double error_bound(int64_t n, int64_t d);
  /// A bound on the error of every finite ln R worked out so far: 9u of
  /// the largest G and |H| held, as |ln R| <= G[d] + |H[m]|.
  double largest_error_bound() const;

  /// How many terms of G and of H are held.
  std::size_t terms_held() const { return G_.size() + H_.size(); }

 private:
  const DoubleWord& g(int64_t d) {
    return d < static_cast<int64_t>(G_.size()) ? G_[static_cast<std::size_t>(d)] : grow_g(d);
  }
  const DoubleWord& h(int64_t m) {
    return m < static_cast<int64_t>(H_.size()) ? H_[static_cast<std::size_t>(m)] : grow_h(m);
  }
  const DoubleWord& grow_g(int64_t d);
  const DoubleWord& grow_h(int64_t m);

  int32_t N_;
  int32_t K1_;
  int32_t K2_;
  int64_t M2_;                 ///< N - K2
  std::vector<DoubleWord> G_;  ///< G_[d] = G[d], d <= K1
  std::vector<DoubleWord> H_;  ///< H_[m] = H[m] <= 0, m <= N - K2
};

/// The limits of the test in ln R: a count rejects where ln R >= reject and
/// accepts where ln R <= accept (acceptance first, as in the plan type).
/// +infinity for `reject` rejects only counts impossible under K1,
/// -infinity for `accept` accepts only counts impossible under K2.
struct LogLimits {
  double reject = std::numeric_limits<double>::infinity();
  double accept = -std::numeric_limits<double>::infinity();
};

/// The ln R levels that rows compared with their limits (finite ones only):
/// the largest at or below the acceptance limit and the smallest above it,
/// the largest below the rejection limit and the smallest at or above it.
/// Limits b' in [accept_below, accept_above) and a' in (reject_below,
/// reject_above] settle every one of those comparisons alike, so they give
/// the same rows.
struct LevelGaps {
  double accept_below = -std::numeric_limits<double>::infinity();
  double accept_above = std::numeric_limits<double>::infinity();
  double reject_below = -std::numeric_limits<double>::infinity();
  double reject_above = std::numeric_limits<double>::infinity();
};

/// The rows of the test with `limits`, one sample size at a time:
/// acceptance number max{d : ln R(n, d) <= accept}, rejection number
/// min{d : ln R(n, d) >= reject}, either missing when no count qualifies.
/// As ln R rises with d and falls with n, each number stays or rises by one
/// from a sample size to the next (a missing acceptance number first
/// appears at 0, a missing rejection number at n), so each row costs two
/// ratios: the count above the acceptance number and the rejection number.
class SprtRows {
 public:
  SprtRows(LogRatio& ratio, LogLimits limits) : ratio_(ratio), limits_(limits) { rewind(); }

  /// Back to before sample size 2.
  void rewind();
  /// New limits, back to before sample size 2.
  void reset(LogLimits limits) {
    limits_ = limits;
    rewind();
  }
  LogLimits limits() const { return limits_; }
  /// Records into `gaps` every comparison from the next rewind() on
  /// (nullptr: none).
  void record(LevelGaps* gaps) { gaps_ = gaps; }
  /// The row of the next sample size, 2 on the first call after rewind().
  /// REQUIRES: the row before did not close and its n is below N.
  const PlanRow& next();
  /// The row last returned.
  const PlanRow& current() const { return row_; }

 private:
  void step();

  LogRatio& ratio_;
  LogLimits limits_;
  LevelGaps* gaps_ = nullptr;
  int64_t n_ = 0;
  int64_t acceptance_ = -1;  // none
  int64_t rejection_ = -1;   // none
  PlanRow row_;
};

/// The plan of the test with `limits`: sample sizes 2 to `last`, or to the
/// first row that closes if that comes sooner. REQUIRES: 2 <= last <= N.
SamplingPlan sprt_plan(LogRatio& ratio, LogLimits limits, int32_t last);

}  // namespace kestor
