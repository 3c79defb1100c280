// The forward pass with its error bound, and the exact comparisons.
#include "engine/plan_risks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/double_word.h"
#include "engine/draw_step.h"

namespace kestor {

namespace {

constexpr double kUnit = 0x1p-53;

/// gamma_n = n u / (1 - n u), rounded up by a relative 2^-40.
double gamma(double n) { return n * kUnit / (1 - n * kUnit) * (1 + 0x1p-40); }
const double kGamma4 = gamma(4);

/// s + t in double-word arithmetic (two-sum of the high parts).
DoubleWord plus(const DoubleWord& s, double t) {
  const double hi = s.hi + t;
  const double b = hi - s.hi;
  const double e = (s.hi - (hi - b)) + (t - b);
  return fast_two_sum(hi, s.lo + e);
}

double* room(std::vector<double>& buffer, int64_t width) {
  const std::size_t slots = static_cast<std::size_t>(width) + 2;
  if (buffer.size() < slots) buffer.resize(std::max(slots, 2 * buffer.size()));
  return buffer.data();
}

}  // namespace

const PlanRow& StoredPlanRows::next() {
  ++n_;
  row_ = cursor_.at(n_);
  row_.n = n_;
  return row_;
}

BoundedProbability LotPass::bounded(double p) const {
  const double rounding = p * sum_error + error;
  BoundedProbability b;
  b.value = p;
  b.low = std::max(0.0, (p - rounding) * (1 - 0x1p-52));
  b.high = p + rounding;
  if (!finished) b.high += p_open * (1 + sum_error) + error;
  b.high *= 1 + 0x1p-52;
  return b;
}

LotPass forward_pass(PlanRows& rows, int32_t k, double cutoff, PassWorkspace& workspace,
                     const PassGoal* goal) {
  const int64_t N = rows.lot_size();
  const int32_t last = rows.last_sample_size();
  rows.rewind();
  // The window of open counts lo..hi, as in evaluate_lot(): slot 0 of a
  // buffer is count base = lo - 1, with a zero on either side of the window.
  double* now = room(workspace.before, 1);
  double* next = workspace.after.data();
  int64_t lo = 0;
  int64_t hi = 0;
  int64_t base = -1;
  now[0] = 0.0;
  now[1] = 1.0;
  now[2] = 0.0;
  bool live = true;

  DoubleWord accept;
  DoubleWord reject;
  double open = 1.0;      // the computed probability still open
  double open_sum = 0.0;  // sum of `open` before each draw: the items inspected
  double widths = 0.0;    // states worked out, for the bound on underflow
  int64_t widest = 1;
  int64_t n = 0;
  for (; n < last && live; ++n) {
    open_sum += open;
    const int64_t left = N - n;
    const int64_t size = n + 1;
    const int64_t new_lo = std::max(lo, size - (N - k));
    const int64_t new_hi = std::min<int64_t>(hi + 1, k);
    now[lo - 1 - base] = 0.0;
    now[hi + 1 - base] = 0.0;
    next = room(workspace.after, new_hi - new_lo + 1);
    const int64_t next_base = new_lo - 1;
    // A certain draw carries its state's probability on exactly (fewer
    // roundings than the bound allows for).
    draw_next_item(now - base, next - next_base, new_lo, new_hi, size, left, N, k);
    std::swap(workspace.before, workspace.after);
    now = next;
    base = next_base;
    lo = new_lo;
    hi = new_hi;
    widths += static_cast<double>(hi - lo + 1);
    widest = std::max(widest, hi - lo + 1);
    if (size < 2) continue;

    const double* p = now - base;
    const PlanRow& row = rows.next();
    const int64_t acceptance = row.acceptance.value_or(-1);
    const int64_t rejection = row.rejection ? *row.rejection : size + 1;
    const int64_t accept_hi = std::min(hi, acceptance);
    double accepted = 0.0;
    for (int64_t d = lo; d <= accept_hi; ++d) accepted += p[d];
    const int64_t reject_lo = std::max({lo, rejection, acceptance + 1});
    double rejected = 0.0;
    for (int64_t d = reject_lo; d <= hi; ++d) rejected += p[d];
    accept = plus(accept, accepted);
    reject = plus(reject, rejected);
    lo = std::max(lo, acceptance + 1);
    hi = std::min(hi, rejection - 1);
    while (lo <= hi && p[lo] == 0.0) ++lo;
    while (hi >= lo && p[hi] == 0.0) --hi;
    live = lo <= hi;
    open = 0.0;
    for (int64_t d = lo; d <= hi; ++d) open += p[d];
    if (live && open <= cutoff) {
      ++n;
      break;
    }
    if (goal && live) {
      // The bounds so far, as LotPass::bounded() forms them: the outcome's
      // probability can only grow, by at most what is open.
      // With n and w below 2^31, (1 + gamma_w)(1 + gamma_n) < 1 + 2^-19
      // and gamma_{w+3} < (w + 3) u (1 + 2^-20): no division per row.
      const double error =
          (kGamma4 * (1 + 0x1p-19) * open_sum + 0x1p-1074 * widths) * (1 + 0x1p-40);
      const double sum_error = static_cast<double>(widest + 3) * kUnit * (1 + 0x1p-20);
      const DoubleWord& sum = goal->outcome == Outcome::kAccept ? accept : reject;
      const double p_sum = sum.hi + sum.lo;
      const double rounding = p_sum * sum_error + error;
      const double low = (p_sum - rounding) * (1 - 0x1p-52);
      const double high = (p_sum + rounding + open * (1 + sum_error) + error) * (1 + 0x1p-52);
      if (low > goal->high || high <= goal->low) {
        ++n;
        break;
      }
    }
  }

  LotPass pass;
  pass.k = k;
  pass.p_accept = accept.hi + accept.lo;
  pass.p_reject = reject.hi + reject.lo;
  pass.p_open = live ? open : 0.0;
  pass.finished = !live || n == last;
  pass.walked = static_cast<int32_t>(n);
  pass.asn = open_sum;
  const double w = static_cast<double>(widest);
  // open_sum is a sum of n sums of at most w terms each.
  pass.error = (kGamma4 * (1 + gamma(w)) * (1 + gamma(static_cast<double>(n))) * open_sum +
                0x1p-1074 * widths) *
               (1 + 0x1p-40);
  pass.sum_error = gamma(w + 3);
  return pass;
}

RiskLimit RiskLimit::asked(double one_minus_risk) {
  double scale = 1.0;
  for (int places = 1; places <= 15; ++places) {
    scale *= 10.0;  // exact up to 10^22
    const double m = std::nearbyint(one_minus_risk * scale);
    for (const double candidate : {m - 1, m, m + 1}) {
      // candidate and scale are below 2^53, so the quotient is the double
      // nearest candidate / 10^places, as reading the decimal gives.
      if (candidate >= 0 && candidate / scale == one_minus_risk) {
        const auto s = static_cast<uint64_t>(scale);
        return {s - static_cast<uint64_t>(candidate), s};
      }
    }
  }
  // 1 - x is exact for x in [0.5, 1] and a multiple of 2^-53.
  return {static_cast<uint64_t>(std::ldexp(1.0 - one_minus_risk, 53)), uint64_t{1} << 53};
}

double RiskLimit::value() const {
  // Both below 2^53, exact as doubles: the quotient is correctly rounded.
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}
double RiskLimit::low() const { return std::nextafter(value(), 0.0); }
double RiskLimit::high() const {
  return std::nextafter(value(), std::numeric_limits<double>::infinity());
}

int exact_risk_against(PlanRows& rows, int32_t k, Outcome outcome, const RiskLimit& limit) {
  const int64_t N = rows.lot_size();
  const int32_t last = rows.last_sample_size();
  rows.rewind();
  // w[d - lo] = W(n, d) for the open counts lo..hi.
  std::vector<BigInt> w(1, BigInt(1));
  std::vector<BigInt> next;
  int64_t lo = 0;
  int64_t hi = 0;
  BigInt D(1);  // N (N - 1) ... (N - n + 1)
  BigInt A;     // the risk so far, times D
  const BigInt zero;
  auto side = [&](const BigInt& risk) {  // sign of risk / D - p / q
    BigInt left = risk;
    left *= limit.denominator;
    BigInt right = D;
    right *= limit.numerator;
    return compare(left, right);
  };
  for (int64_t n = 0; n < last; ++n) {
    const int64_t left = N - n;
    const int64_t size = n + 1;
    const int64_t new_lo = std::max(lo, size - (N - k));
    const int64_t new_hi = std::min<int64_t>(hi + 1, k);
    next.assign(static_cast<std::size_t>(std::max<int64_t>(new_hi - new_lo + 1, 0)), BigInt());
    for (int64_t d = new_lo; d <= new_hi; ++d) {
      BigInt& to = next[static_cast<std::size_t>(d - new_lo)];
      if (d >= lo && d <= hi) {  // a conforming item drawn
        to = w[static_cast<std::size_t>(d - lo)];
        to *= static_cast<uint64_t>(left - k + d);
      }
      if (d - 1 >= lo && d - 1 <= hi) {  // a nonconforming one
        BigInt moved = w[static_cast<std::size_t>(d - 1 - lo)];
        moved *= static_cast<uint64_t>(k - d + 1);
        to += moved;
      }
    }
    D *= static_cast<uint64_t>(left);
    A *= static_cast<uint64_t>(left);
    w.swap(next);
    lo = new_lo;
    hi = new_hi;
    if (size >= 2) {
      const PlanRow& row = rows.next();
      const int64_t acceptance = row.acceptance.value_or(-1);
      const int64_t rejection = row.rejection ? *row.rejection : size + 1;
      const int64_t accept_hi = std::min(hi, acceptance);
      const int64_t reject_lo = std::max({lo, rejection, acceptance + 1});
      if (outcome == Outcome::kAccept) {
        for (int64_t d = lo; d <= accept_hi; ++d) A += w[static_cast<std::size_t>(d - lo)];
      } else {
        for (int64_t d = reject_lo; d <= hi; ++d) A += w[static_cast<std::size_t>(d - lo)];
      }
      int64_t open_lo = std::max(lo, acceptance + 1);
      int64_t open_hi = std::min(hi, rejection - 1);
      // Exact zeros are states the lot cannot reach: dropping them changes nothing.
      while (open_lo <= open_hi && compare(w[static_cast<std::size_t>(open_lo - lo)], zero) == 0)
        ++open_lo;
      while (open_hi >= open_lo && compare(w[static_cast<std::size_t>(open_hi - lo)], zero) == 0)
        --open_hi;
      if (open_lo > open_hi) {
        lo = 0;
        hi = -1;
        break;
      }
      w.erase(w.begin() + (open_hi - lo + 1), w.end());
      w.erase(w.begin(), w.begin() + (open_lo - lo));
      lo = open_lo;
      hi = open_hi;
      if (side(A) > 0) return 1;
      BigInt reach = A;
      for (const BigInt& x : w) reach += x;
      if (side(reach) < 0) return -1;
    }
  }
  return side(A);
}

bool never_decides(PlanRows& rows, int32_t k, Outcome outcome) {
  const int64_t N = rows.lot_size();
  const int32_t last = rows.last_sample_size();
  rows.rewind();
  for (int64_t n = 2; n <= last; ++n) {
    const PlanRow& row = rows.next();
    // The counts a lot of k can show at n.
    const int64_t lo = std::max<int64_t>(0, n - (N - k));
    const int64_t hi = std::min<int64_t>(n, k);
    const int64_t acceptance = row.acceptance.value_or(-1);
    if (outcome == Outcome::kAccept && acceptance >= lo) return false;
    if (outcome == Outcome::kReject && row.rejection &&
        std::max<int64_t>(*row.rejection, acceptance + 1) <= hi) {
      return false;
    }
    if (row.closes()) break;
  }
  return true;
}

bool RiskJudge::within(PlanRows& rows, int32_t k, Outcome outcome, const RiskLimit& limit) {
  auto decide = [&](const LotPass& pass, int& verdict) {
    const BoundedProbability p = outcome == Outcome::kAccept ? pass.accept() : pass.reject();
    if (p.high <= limit.low()) {
      verdict = 1;
    } else if (p.low > limit.high()) {
      verdict = 0;
    } else {
      verdict = -1;
    }
    return verdict >= 0;
  };
  // A limit of 0 holds where the plan decides no count the lot can produce
  // that way, which needs no pass at all.
  if (limit.numerator == 0 && never_decides(rows, k, outcome)) {
    ++counts_.fast;
    return true;
  }
  int verdict = -1;
  const PassGoal goal{outcome, limit.low(), limit.high()};
  const LotPass pass = forward_pass(rows, k, kCutoff, workspace_, &goal);
  if (decide(pass, verdict)) {
    ++counts_.fast;
    return verdict == 1;
  }
  if (!pass.finished) {
    const LotPass full = forward_pass(rows, k, 0.0, workspace_);
    if (decide(full, verdict)) {
      ++counts_.full;
      return verdict == 1;
    }
  }
  ++counts_.exact;
  return exact_risk_against(rows, k, outcome, limit) <= 0;
}

PlanRisks plan_risks(const SamplingPlan& plan, int32_t K1, int32_t K2) {
  StoredPlanRows rows(plan);
  PassWorkspace workspace;
  PlanRisks risks;
  risks.alpha = forward_pass(rows, K1, 0.0, workspace).reject();
  risks.beta = forward_pass(rows, K2, 0.0, workspace).accept();
  return risks;
}

}  // namespace kestor
