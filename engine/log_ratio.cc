// The running sums of ln R and the rows of the test.
#include "engine/log_ratio.h"

#include <algorithm>
#include <cmath>

namespace kestor {

namespace {

/// s + t in double-word arithmetic: Knuth's two-sum of the high parts (no
/// condition on their sizes), the error folded into the low part.
DoubleWord plus(const DoubleWord& s, double t) {
  const double hi = s.hi + t;
  const double b = hi - s.hi;
  const double e = (s.hi - (hi - b)) + (t - b);
  return fast_two_sum(hi, s.lo + e);
}

}  // namespace

LogRatio::LogRatio(int32_t N, int32_t K1, int32_t K2)
    : N_(N), K1_(K1), K2_(K2), M2_(static_cast<int64_t>(N) - K2) {
  G_.push_back({0.0, 0.0});
  H_.push_back({0.0, 0.0});
}

const DoubleWord& LogRatio::grow_g(int64_t d) {
  const double delta = static_cast<double>(K2_) - K1_;
  while (static_cast<int64_t>(G_.size()) <= d) {
    const int64_t i = static_cast<int64_t>(G_.size()) - 1;
    G_.push_back(plus(G_.back(), std::log1p(delta / static_cast<double>(K1_ - i))));
  }
  return G_[static_cast<std::size_t>(d)];
}

const DoubleWord& LogRatio::grow_h(int64_t m) {
  const int64_t M1 = static_cast<int64_t>(N_) - K1_;
  const int64_t M2 = static_cast<int64_t>(N_) - K2_;
  const double delta = static_cast<double>(K2_) - K1_;
  while (static_cast<int64_t>(H_.size()) <= m) {
    const int64_t j = static_cast<int64_t>(H_.size()) - 1;
    const double q = delta / static_cast<double>(M1 - j);
    // log1p(-q) is well conditioned while q <= 1/2; beyond, the log of the
    // quotient errs by one rounding of a term of at least ln 2.
    const double term = q <= 0.5
                            ? std::log1p(-q)
                            : std::log(static_cast<double>(M2 - j) / static_cast<double>(M1 - j));
    H_.push_back(plus(H_.back(), term));
  }
  return H_[static_cast<std::size_t>(m)];
}

double LogRatio::error_bound(int64_t n, int64_t d) {
  const double value = (*this)(n, d);
  if (!std::isfinite(value)) return 0.0;
  constexpr double u = 0x1p-53;
  const double sizes = g(d).hi - h(n - d).hi;
  // Up by a relative 2^-40 for the roundings of the bound itself.
  return (7 * u * sizes + 2 * u * std::fabs(value)) * (1 + 0x1p-40);
}

double LogRatio::largest_error_bound() const {
  constexpr double u = 0x1p-53;
  return 9 * u * (G_.back().hi - H_.back().hi) * (1 + 0x1p-40);
}

void SprtRows::rewind() {
  n_ = -1;
  acceptance_ = -1;
  rejection_ = -1;
  step();  // sample size 0, where ln R is 0
  step();  // sample size 1, never judged but the start of the numbers' runs
}

void SprtRows::step() {
  const int64_t n = ++n_;
  const int64_t up = acceptance_ + 1;
  const double to_accept = ratio_(n, up);
  const bool accepts = to_accept <= limits_.accept;
  if (accepts) acceptance_ = up;
  const double to_reject = ratio_(n, rejection_ < 0 ? n : rejection_);
  const bool rejects = to_reject >= limits_.reject;
  if (rejection_ < 0) {
    if (rejects) rejection_ = n;
  } else if (!rejects) {
    ++rejection_;
  }
  if (gaps_) {
    if (std::isfinite(to_accept)) {
      if (accepts) {
        gaps_->accept_below = std::max(gaps_->accept_below, to_accept);
      } else {
        gaps_->accept_above = std::min(gaps_->accept_above, to_accept);
      }
    }
    if (std::isfinite(to_reject)) {
      if (rejects) {
        gaps_->reject_above = std::min(gaps_->reject_above, to_reject);
      } else {
        gaps_->reject_below = std::max(gaps_->reject_below, to_reject);
      }
    }
  }
}

const PlanRow& SprtRows::next() {
  step();
  row_.n = static_cast<int32_t>(n_);
  row_.acceptance.reset();
  row_.rejection.reset();
  if (acceptance_ >= 0) row_.acceptance = static_cast<int32_t>(acceptance_);
  if (rejection_ >= 0) row_.rejection = static_cast<int32_t>(rejection_);
  return row_;
}

SamplingPlan sprt_plan(LogRatio& ratio, LogLimits limits, int32_t last) {
  SamplingPlan plan(ratio.lot_size());
  SprtRows rows(ratio, limits);
  for (int32_t n = 2; n <= last; ++n) {
    const PlanRow& row = rows.next();
    plan.append(row);
    if (row.closes()) break;
  }
  return plan;
}

}  // namespace kestor
