// The running sums of ln R and the rows of the test.
#include "engine/log_ratio.h"

#include <cmath>

namespace kestor {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// s + t in double-word arithmetic: Knuth's two-sum of the high parts (no
/// condition on their sizes), the error folded into the low part.
DoubleWord plus(const DoubleWord& s, double t) {
  const double hi = s.hi + t;
  const double b = hi - s.hi;
  const double e = (s.hi - (hi - b)) + (t - b);
  return fast_two_sum(hi, s.lo + e);
}

}  // namespace

LogRatio::LogRatio(int32_t N, int32_t K1, int32_t K2) : N_(N), K1_(K1), K2_(K2) {
  G_.push_back({0.0, 0.0});
  H_.push_back({0.0, 0.0});
}

const DoubleWord& LogRatio::g(int64_t d) {
  const double delta = static_cast<double>(K2_) - K1_;
  while (static_cast<int64_t>(G_.size()) <= d) {
    const int64_t i = static_cast<int64_t>(G_.size()) - 1;
    G_.push_back(plus(G_.back(), std::log1p(delta / static_cast<double>(K1_ - i))));
  }
  return G_[static_cast<std::size_t>(d)];
}

const DoubleWord& LogRatio::h(int64_t m) {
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

double LogRatio::operator()(int64_t n, int64_t d) {
  if (d > K1_) return kInfinity;
  const int64_t m = n - d;
  if (m > static_cast<int64_t>(N_) - K2_) return -kInfinity;
  const DoubleWord& gd = g(d);
  const DoubleWord& hm = h(m);
  return (gd.hi + hm.hi) + (gd.lo + hm.lo);
}

double LogRatio::error_bound(int64_t n, int64_t d) {
  const double value = (*this)(n, d);
  if (!std::isfinite(value)) return 0.0;
  constexpr double u = 0x1p-53;
  const double sizes = g(d).hi - h(n - d).hi;
  // Up by a relative 2^-40 for the roundings of the bound itself.
  return (7 * u * sizes + 2 * u * std::fabs(value)) * (1 + 0x1p-40);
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
  if (ratio_(n, up) <= limits_.accept) acceptance_ = up;
  if (rejection_ < 0) {
    if (ratio_(n, n) >= limits_.reject) rejection_ = n;
  } else if (!(ratio_(n, rejection_) >= limits_.reject)) {
    ++rejection_;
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
