// The exact single sampling plan, found by its tails, and its evaluation.
#include "engine/single_plan.h"

#include <algorithm>
#include <vector>

#include "engine/hypergeometric.h"

namespace kestor {

namespace {

/// The terms h(x; n, k, N) for x = 0..c of a lower tail P(X <= c), carried
/// from sample size n to n + 1 and from c to c + 1 by the exact ratios of
/// neighbouring terms, and worked out afresh every kAnchor sample sizes:
/// each term then stays within a relative 1e-12 of its value, far inside
/// the margin at which the tail is trusted against a bound.
class LowerTail {
 public:
  LowerTail(int32_t N, int32_t k) : N_(N), k_(k) {}

  /// The terms of sample size `n` up to `c`, from the distribution itself.
  void reset(int32_t n, int32_t c) {
    n_ = n;
    steps_ = 0;
    terms_.resize(static_cast<std::size_t>(c) + 1);
    for (int32_t x = 0; x <= c; ++x) terms_[x] = hypergeometric_pmf(x, n, k_, N_);
  }
  /// To sample size n + 1: h(x; n + 1) = h(x; n) (n + 1)(N - k - n + x) /
  /// ((n + 1 - x)(N - n)). REQUIRES: c <= n < N.
  void advance() {
    if (++steps_ == kAnchor) {
      reset(n_ + 1, static_cast<int32_t>(terms_.size()) - 1);
      return;
    }
    const double n = n_, N = N_, k = k_;
    for (std::size_t x = 0; x < terms_.size(); ++x) {
      const double xd = static_cast<double>(x);
      terms_[x] *= ((n + 1) * (N - k - n + xd)) / ((n + 1 - xd) * (N - n));
    }
    ++n_;
  }
  /// One more term: h(c + 1) = h(c) (k - c)(n - c) / ((c + 1)(N - k - n + c + 1)),
  /// from the distribution where h(c) has run down to 0.
  void grow() {
    const int32_t c = static_cast<int32_t>(terms_.size()) - 1;
    const double h = terms_.back();
    const double n = n_, N = N_, k = k_, cd = c;
    terms_.push_back(h > 0.0 ? h * ((k - cd) * (n - cd)) / ((cd + 1) * (N - k - n + cd + 1))
                             : hypergeometric_pmf(c + 1, n_, k_, N_));
  }
  double sum() const {
    double total = 0.0;
    for (const double term : terms_) total += term;
    return total;
  }

 private:
  static constexpr int kAnchor = 1024;
  int32_t N_, k_;
  int32_t n_ = 0;
  int steps_ = 0;
  std::vector<double> terms_;
};

}  // namespace

SinglePlan exact_single_plan(const LotParameters& params) {
  const int32_t N = params.N;
  // The sign of a tail against a level: against the level as typed where
  // the lot carries it, so that a tail equal to it meets it, else against
  // the double.
  auto sign_of = [&](int32_t c, int32_t n, int32_t k, double level,
                     const ExactDecimal* exact_level) {
    return exact_level ? settled_hypergeometric_cdf_sign(c, n, k, N, level, *exact_level)
                       : settled_hypergeometric_cdf_sign(c, n, k, N, level);
  };
  const ExactDecimal* exact_one_minus_alpha =
      params.exact ? &params.exact->one_minus_alpha : nullptr;
  const ExactDecimal* exact_beta = params.exact ? &params.exact->beta : nullptr;
  // Whether acceptance number c meets each risk at sample size n: at once
  // where the count cannot exceed c (or cannot reach it), otherwise by the
  // tail, settled exactly when it lies close to the bound.
  auto meets_k1 = [&](int32_t n, int32_t c) {
    if (c >= std::min(n, params.K1)) return true;
    const int sign = sign_of(c, n, params.K1, params.one_minus_alpha, exact_one_minus_alpha);
    return sign == 1 || sign == 0;
  };
  auto meets_k2 = [&](int32_t n, int32_t c) {
    if (c < std::max(0, n - (N - params.K2))) return true;
    const int sign = sign_of(c, n, params.K2, params.beta, exact_beta);
    return sign == -1 || sign == 0;
  };
  // The smallest c that meets the risk at K1: it never falls as n grows,
  // since a larger sample holds at least as many nonconforming items.
  auto smallest_c = [&](int32_t n) {
    int32_t lo = 0, hi = std::min(n, params.K1);
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      if (meets_k1(n, mid)) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  // The sample sizes from 1 up, the tails carried from each to the next:
  // a tail more than kFar from its bound is settled by the carried terms,
  // which no rounding of theirs or of the tail worked out afresh reaches;
  // nearer, as above. Lots whose plan lies far out (K1 and K2 a few items
  // of a large lot) stop the walk at a budget of terms and are searched as
  // below.
  {
    constexpr double kFar = 1e-9;
    constexpr int64_t kWalkBudget = int64_t{1} << 20;
    LowerTail at_k1(N, params.K1), at_k2(N, params.K2);
    at_k1.reset(1, 0);
    at_k2.reset(1, 0);
    auto walked_k1 = [&](int32_t n, int32_t c) {
      if (c >= std::min(n, params.K1)) return true;
      const double tail = at_k1.sum();
      if (tail >= params.one_minus_alpha + kFar) return true;
      if (tail <= params.one_minus_alpha - kFar) return false;
      return meets_k1(n, c);
    };
    auto walked_k2 = [&](int32_t n, int32_t c) {
      if (c < std::max(0, n - (N - params.K2))) return true;
      const double tail = at_k2.sum();
      if (tail <= params.beta - kFar) return true;
      if (tail >= params.beta + kFar) return false;
      return meets_k2(n, c);
    };
    int32_t c = 0;
    int64_t work = 0;
    for (int32_t n = 1;; ++n) {
      while (!walked_k1(n, c)) {
        ++c;
        at_k1.grow();
        at_k2.grow();
      }
      if (walked_k2(n, c)) return {n, c};
      work += 2 * (int64_t{c} + 1) + 8;
      if (n == N || work > kWalkBudget) break;
      at_k1.advance();
      at_k2.advance();
    }
  }
  auto fits = [&](int32_t n) { return meets_k2(n, smallest_c(n)); };
  // n = N fits (c = K1 accepts every lot of K1 and none of K2). The fit
  // mostly grows with n, so a binary search finds the size where it starts;
  // as a discrete OC can fit at n and not at n + 1, the sizes below are
  // then tried one by one, with c carried up from size to size: all of them
  // when there are few enough, else the 4096 just below.
  int32_t lo = 1, hi = N;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (fits(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  constexpr int32_t kScan = 4096;
  const int32_t first = lo <= 4 * kScan ? 1 : lo - kScan;
  int32_t c = smallest_c(first);
  for (int32_t n = first; n < lo; ++n) {
    while (!meets_k1(n, c)) ++c;
    if (meets_k2(n, c)) return {n, c};
  }
  return {lo, smallest_c(lo)};
}

SamplingPlan single_sampling_plan(int32_t lot_size, const SinglePlan& single) {
  SamplingPlan plan(lot_size);
  for (int32_t n = 2; n < single.n; ++n) plan.append(PlanRow{});
  PlanRow last;
  last.acceptance = single.c;
  last.rejection = single.c + 1;
  plan.append(last);
  return plan;
}

std::vector<OcPoint> evaluate_single_plan(int32_t lot_size, const SinglePlan& single,
                                          std::span<const int32_t> ks) {
  const int32_t N = lot_size;
  const int32_t n = single.n;
  const std::size_t count = ks.empty() ? static_cast<std::size_t>(N) + 1 : ks.size();
  std::vector<OcPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t k = ks.empty() ? static_cast<int32_t>(i) : ks[i];
    const double accept = hypergeometric_cdf(single.c, n, k, N);
    // E[d; d <= c] = (n k / N) P(X' <= c - 1) for X' ~ h(.; n - 1, k - 1, N - 1).
    const double accepted_count = k == 0
                                      ? 0.0
                                      : static_cast<double>(n) * k / N *
                                            hypergeometric_cdf(single.c - 1, n - 1, k - 1, N - 1);
    // Every run inspects n items and decides.
    LotOutcome outcome;
    outcome.k = k;
    outcome.accept = accept;
    outcome.reject = 1.0 - accept;
    outcome.decided_items = n;
    outcome.accept_items = n * accept;
    outcome.accept_outgoing = std::max(0.0, k * accept - accepted_count);
    outcome.decided_within.fill(n);
    points[i] = oc_point(outcome, N, n);
  }
  return points;
}

}  // namespace kestor
