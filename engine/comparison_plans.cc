// Wald's binomial plan and the exact single sampling plan.
#include "engine/comparison_plans.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/exact_tail.h"

namespace kestor {

namespace {

// The hypergeometric probabilities come from Loader's saddle-point form of
// the binomial (as in "Fast and accurate computation of binomial
// probabilities"): h(x; n, k, N) = b(x; k, p) b(n - x; N - k, p) / b(n; N, p)
// with p = n / N. Each factor is accurate to a few ulps however large its
// arguments, where a difference of log-gamma values of lots of 10^9 items
// loses half the digits.

/// ln(n!) - ln(sqrt(2 pi n) (n/e)^n).
double stirling_error(double n) {
  if (n <= 15.0) {
    return std::lgamma(n + 1.0) - (n + 0.5) * std::log(n) + n -
           0.5 * std::log(2.0 * std::numbers::pi);
  }
  const double nn = n * n;
  constexpr double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680, s4 = 1.0 / 1188;
  return (s0 - (s1 - (s2 - (s3 - s4 / nn) / nn) / nn) / nn) / n;
}

/// x ln(x / np) + np - x, without cancellation when x is near np.
double deviance(double x, double np) {
  if (std::fabs(x - np) < 0.1 * (x + np)) {
    double v = (x - np) / (x + np);
    double sum = (x - np) * v;
    double term = 2.0 * x * v;
    v *= v;
    for (int j = 1; j < 1000; ++j) {
      term *= v;
      const double next = sum + term / (2 * j + 1);
      if (next == sum) return next;
      sum = next;
    }
    return sum;
  }
  return x * std::log(x / np) + np - x;
}

/// b(x; n, p) with q = 1 - p given separately.
double binomial_pmf(double x, double n, double p, double q) {
  if (p == 0.0) return x == 0.0 ? 1.0 : 0.0;
  if (q == 0.0) return x == n ? 1.0 : 0.0;
  if (x == 0.0) {
    if (n == 0.0) return 1.0;
    return std::exp(p < 0.1 ? -deviance(n, n * q) - n * p : n * std::log(q));
  }
  if (x == n) return std::exp(q < 0.1 ? -deviance(n, n * p) - n * q : n * std::log(p));
  const double lc = stirling_error(n) - stirling_error(x) - stirling_error(n - x) -
                    deviance(x, n * p) - deviance(n - x, n * q);
  const double lf = std::log(2.0 * std::numbers::pi) + std::log(x) + std::log1p(-x / n);
  return std::exp(lc - 0.5 * lf);
}

/// P(X <= c) for X ~ h(.; n, k, N), summed from c away from the mode, where
/// the terms fall: the lower tail itself below the mode, one minus the upper
/// tail above it. Exactly 0 below the support and exactly 1 from its top.
double hypergeometric_cdf(int32_t c, int32_t n, int32_t k, int32_t N) {
  const int32_t lo = std::max(0, n - (N - k));
  const int32_t hi = std::min(n, k);
  if (c < lo) return 0.0;
  if (c >= hi) return 1.0;
  const double mode = std::floor((static_cast<double>(n) + 1) * (static_cast<double>(k) + 1) /
                                 (static_cast<double>(N) + 2));
  const double good = static_cast<double>(N) - k;
  if (c < mode) {
    // h(x - 1) = h(x) x (N - k - n + x) / ((k - x + 1)(n - x + 1))
    double term = hypergeometric_pmf(c, n, k, N);
    double sum = term;
    for (int32_t x = c; x > lo && term > 1e-17 * sum; --x) {
      term *= static_cast<double>(x) * (good - n + x) /
              ((static_cast<double>(k) - x + 1) * (static_cast<double>(n) - x + 1));
      sum += term;
    }
    return std::min(sum, 1.0);
  }
  // h(x + 1) = h(x) (k - x)(n - x) / ((x + 1)(N - k - n + x + 1))
  double term = hypergeometric_pmf(c + 1, n, k, N);
  double sum = term;
  for (int32_t x = c + 1; x < hi && term > 1e-17 * sum; ++x) {
    term *= (static_cast<double>(k) - x) * (static_cast<double>(n) - x) /
            ((static_cast<double>(x) + 1) * (good - n + x + 1));
    sum += term;
  }
  return std::max(0.0, 1.0 - sum);
}

/// A bound on the rounding of hypergeometric_cdf(), with room to spare: a
/// probability this close to a bound is settled exactly.
constexpr double kCdfMargin = 1e-11;
/// The most work a tie may cost in big integers: terms of the tail times the
/// decimal digits of C(N, n), about a tenth of a second's worth. Past it a
/// tie counts as missing the bound.
constexpr double kExactTieWork = 2e8;

/// True iff the tail P(X <= c) of a sample of n from N is cheap enough to
/// work out exactly.
bool exact_tie_affordable(int32_t c, int32_t n, int32_t N) {
  const double digits = n * std::log10(std::numbers::e * N / std::max(n, 1)) + 1;
  return (static_cast<double>(c) + 1) * digits <= kExactTieWork;
}

/// The sign of P(X <= c) - bound, from the double where it is clear.
int cdf_against(int32_t c, int32_t n, int32_t k, int32_t N, double bound) {
  const double cdf = hypergeometric_cdf(c, n, k, N);
  if (cdf >= bound + kCdfMargin) return 1;
  if (cdf <= bound - kCdfMargin) return -1;
  if (exact_tie_affordable(c, n, N)) return compare_hypergeometric_cdf(c, n, k, N, bound);
  return cdf >= bound ? 2 : -2;  // unsettled: it counts as a miss either way
}

}  // namespace

double hypergeometric_pmf(int32_t x, int32_t n, int32_t k, int32_t N) {
  if (x < std::max(0, n - (N - k)) || x > std::min(n, k)) return 0.0;
  if (n == 0 || n == N) return 1.0;
  const double total = N;
  const double p = n / total;
  const double q = (total - n) / total;
  return binomial_pmf(x, k, p, q) * binomial_pmf(n - x, total - k, p, q) /
         binomial_pmf(n, total, p, q);
}

WaldLines wald_lines(const LotParameters& params) {
  WaldLines w;
  w.p1 = static_cast<double>(params.K1) / params.N;
  w.p2 = static_cast<double>(params.K2) / params.N;
  if (params.K2 == params.N) {
    w.undefined = WaldUndefined::kHighIsLot;
  } else if (params.alpha <= 0.0) {
    w.undefined = WaldUndefined::kAlphaZero;
  } else if (params.beta <= 0.0) {
    w.undefined = WaldUndefined::kBetaZero;
  }
  if (w.undefined != WaldUndefined::kNone) return w;
  const double g1 = std::log(w.p2 / w.p1);
  const double g2 = std::log((1.0 - w.p1) / (1.0 - w.p2));
  const double G = g1 + g2;
  w.h1 = std::log(params.one_minus_alpha / params.beta) / G;
  w.h2 = std::log(params.one_minus_beta / params.alpha) / G;
  w.s = g2 / G;
  return w;
}

bool wald_decides_at_first_item(const WaldLines& lines) {
  return std::floor(lines.s - lines.h1) >= 0.0 || std::ceil(lines.s + lines.h2) <= 1.0;
}

SamplingPlan wald_plan(const WaldLines& lines, int32_t lot_size, int32_t last) {
  SamplingPlan plan(lot_size);
  for (int32_t n = 2; n <= last; ++n) {
    const double acceptance = std::floor(lines.s * n - lines.h1);
    const double rejection = std::ceil(lines.s * n + lines.h2);
    PlanRow row;
    if (acceptance >= 0.0) row.acceptance = static_cast<int32_t>(std::min<double>(acceptance, n));
    if (rejection <= n) row.rejection = static_cast<int32_t>(std::max(rejection, 0.0));
    plan.append(row);
  }
  return plan;
}

std::vector<OcPoint> evaluate_wald_plan(const WaldLines& lines, int32_t lot_size,
                                        std::span<const int32_t> ks, unsigned threads) {
  // A lot still open at the last sample size built is undecided there. When
  // that chance has underflowed to exactly 0 for every lot, the sample sizes
  // beyond it would add nothing, so the plan is built out only as far as
  // some lot needs it.
  int32_t last = std::min<int32_t>(lot_size, 4096);
  for (;;) {
    const SamplingPlan plan = wald_plan(lines, lot_size, last);
    std::vector<OcPoint> points;
    if (ks.empty()) {
      points = evaluate_oc(plan, threads);
    } else {
      OcWorkspace workspace;
      for (const int32_t k : ks) points.push_back(evaluate_lot(plan, k, workspace));
    }
    const bool settled = std::all_of(points.begin(), points.end(),
                                     [](const OcPoint& p) { return p.p_undecided == 0.0; });
    if (settled || last == lot_size) return points;
    last = static_cast<int32_t>(std::min<int64_t>(lot_size, int64_t{last} * 8));
  }
}

SinglePlan exact_single_plan(const LotParameters& params) {
  const int32_t N = params.N;
  // Whether acceptance number c meets each risk at sample size n: at once
  // where the count cannot exceed c (or cannot reach it), otherwise by the
  // tail, settled exactly when it lies close to the bound.
  auto meets_k1 = [&](int32_t n, int32_t c) {
    if (c >= std::min(n, params.K1)) return true;
    const int sign = cdf_against(c, n, params.K1, N, params.one_minus_alpha);
    return sign == 1 || sign == 0;
  };
  auto meets_k2 = [&](int32_t n, int32_t c) {
    if (c < std::max(0, n - (N - params.K2))) return true;
    const int sign = cdf_against(c, n, params.K2, N, params.beta);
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
    OcPoint& point = points[i];
    point.k = k;
    const double accept = hypergeometric_cdf(single.c, n, k, N);
    // E[d; d <= c] = (n k / N) P(X' <= c - 1) for X' ~ h(.; n - 1, k - 1, N - 1).
    const double accepted_count = k == 0
                                      ? 0.0
                                      : static_cast<double>(n) * k / N *
                                            hypergeometric_cdf(single.c - 1, n - 1, k - 1, N - 1);
    point.p_accept = accept;
    point.p_reject = 1.0 - accept;
    point.asn = n;
    point.aoq = std::max(0.0, k * accept - accepted_count) / N;
    point.ati = n * accept + static_cast<double>(N) * (1.0 - accept);
  }
  return points;
}

}  // namespace kestor
