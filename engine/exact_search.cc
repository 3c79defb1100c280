// The exact plan search.
//
// The ratio R(n, d) rises with d and falls with n (the hypergeometric family
// has a monotone likelihood ratio):
//   R(n, d + 1) / R(n, d)     = (K2 - d)(M1 - m + 1) / ((K1 - d)(M2 - m + 1)) > 1,
//   R(n + 1, d) / R(n, d)     = (M2 - m) / (M1 - m)                          < 1,
//   R(n + 1, d + 1) / R(n, d) = (K2 - d) / (K1 - d)                          > 1,
// with m = n - d, M1 = N - K1, M2 = N - K2. Hence from one sample size to the
// next the acceptance number a and the rejection number r each stay or rise
// by one (a missing number first appears at 0, r at n), and only two counts
// need judging per sample size: a(n - 1) + 1 and r(n - 1) (or n). Each of the
// two probes moves from one sample size to the next by one of the last two
// factors, so it carries its ratio along as a double, divided by its limit,
// with the count of roundings since it was last exact. Every comparison the
// error bound cannot settle is settled in exact integers, which also give the
// probe a fresh value. doc/exact-search.md has the error bound and the proof
// that every plan closes by sample size N.
#include "engine/exact_search.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/big_int.h"

namespace kestor {

namespace {

/// Where a count stands: both probabilities positive, or one of them 0.
enum class Kind : int8_t {
  kFinite,
  kZero,      ///< R is 0 (or both are 0 and d <= K1): the count accepts.
  kInfinite,  ///< R is +infinity (or both are 0 and d > K1): the count rejects.
};

/// A limit as the exact rational p / q it is.
struct Limit {
  explicit Limit(double value) : value(value), p(0), q(1) {
    if (value == 0.0) return;
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);  // in [0.5, 1)
    p = BigInt(static_cast<uint64_t>(std::ldexp(fraction, 53)));
    exponent -= 53;
    if (exponent >= 0) {
      p <<= static_cast<uint32_t>(exponent);
    } else {
      q <<= static_cast<uint32_t>(-exponent);
    }
  }
  double value;
  BigInt p;
  BigInt q;
};

/// One judged count, (n, d), as it moves from sample size to sample size.
/// While `valid`, `ratio` = R(n, d) / limit * (1 + e_1) ... (1 + e_k) with
/// k = `roundings` and |e_i| <= 2^-53.
struct Probe {
  int64_t d = 0;
  double ratio = 0.0;
  uint64_t roundings = 0;
  bool valid = false;
};

/// The product lo * (lo + 1) * ... * hi, 1 when lo > hi, by binary splitting
/// so that the big multiplications pair numbers of like size.
BigInt range_product(uint64_t lo, uint64_t hi) {
  if (lo > hi) return BigInt(1);
  if (hi - lo < 16) {
    BigInt result(1);
    uint64_t word = 1;
    for (uint64_t j = lo; j <= hi; ++j) {
      if (word > UINT64_MAX / j) {
        result *= word;
        word = 1;
      }
      word *= j;
    }
    result *= word;
    return result;
  }
  const uint64_t mid = lo + (hi - lo) / 2;
  BigInt result = range_product(lo, mid);
  result *= range_product(mid + 1, hi);
  return result;
}

/// x / y as a double with two roundings' worth of error, or nothing when it
/// lies outside the range where the error bound holds. REQUIRES: x, y > 0.
std::optional<double> approximate_quotient(const BigInt& x, const BigInt& y) {
  // A quotient of 63 or 64 bits: truncation loses less than 2^-62, the
  // conversion to double at most 2^-53.
  const int64_t shift = 63 + static_cast<int64_t>(y.bit_length()) -
                        static_cast<int64_t>(x.bit_length());
  if (shift > 900 || shift < -900) return std::nullopt;
  BigInt t;
  if (shift >= 0) {
    BigInt shifted = x;
    shifted <<= static_cast<uint32_t>(shift);
    t = shifted.quotient(y);
  } else {
    BigInt shifted = y;
    shifted <<= static_cast<uint32_t>(-shift);
    t = x.quotient(shifted);
  }
  return std::ldexp(static_cast<double>(t.to_uint64()), static_cast<int>(-shift));
}

class ExactSearch {
 public:
  ExactSearch(const LotParameters& p, ExactSearchCounts& counts)
      : K1_(p.K1),
        K2_(p.K2),
        M1_(static_cast<int64_t>(p.N) - p.K1),
        M2_(static_cast<int64_t>(p.N) - p.K2),
        delta_(static_cast<int64_t>(p.K2) - p.K1),
        accept_(p.accept_limit),
        // With A > B a ratio of at least A is above B too; otherwise any
        // ratio above B is at least A.
        reject_(p.reject_limit > p.accept_limit ? p.reject_limit : p.accept_limit),
        reject_strict_(!(p.reject_limit > p.accept_limit)),
        counts_(counts) {}

  /// A probe at (0, 0), where R is 1, judged against `limit`.
  Probe start(const Limit& limit) const {
    Probe probe;
    if (limit.value > 0.0) {
      probe.ratio = 1.0 / limit.value;
      probe.roundings = 1;
      probe.valid = true;
    }
    return probe;
  }
  Probe start_accept() const { return start(accept_); }
  Probe start_reject() const { return start(reject_); }

  /// True iff R(n, probe.d) <= B.
  bool accepts(int64_t n, Probe& probe) {
    switch (kind(n, probe.d)) {
      case Kind::kZero: return true;
      case Kind::kInfinite: return false;
      case Kind::kFinite: break;
    }
    return side(n, probe, accept_) <= 0;
  }

  /// True iff R(n, probe.d) > B and R(n, probe.d) >= A.
  bool rejects(int64_t n, Probe& probe) {
    switch (kind(n, probe.d)) {
      case Kind::kZero: return false;
      case Kind::kInfinite: return true;
      case Kind::kFinite: break;
    }
    const int s = side(n, probe, reject_);
    return reject_strict_ ? s > 0 : s >= 0;
  }

  /// Moves the probe from (n, d) to (n + 1, d).
  void next_sample_size(int64_t n, Probe& probe) const {
    if (kind(n, probe.d) != Kind::kFinite) {
      probe.valid = false;  // it never comes back to a finite ratio
      return;
    }
    const int64_t m = n - probe.d;
    if (M2_ - m > 0) multiply(probe, M2_ - m, M1_ - m);
  }

  /// Moves the probe from (n, d) to (n + 1, d + 1).
  void next_count(int64_t n, Probe& probe) const {
    if (kind(n, probe.d) != Kind::kFinite) {
      probe.valid = false;
    } else if (K1_ - probe.d > 0) {
      multiply(probe, K2_ - probe.d, K1_ - probe.d);
    }
    ++probe.d;
  }

 private:
  Kind kind(int64_t n, int64_t d) const {
    if (d > K1_) return Kind::kInfinite;
    if (n - d > M2_) return Kind::kZero;
    return Kind::kFinite;
  }

  /// probe.ratio *= num / den: two roundings. Both below 2^31, so exact as doubles.
  static void multiply(Probe& probe, int64_t num, int64_t den) {
    probe.ratio *= static_cast<double>(num) / static_cast<double>(den);
    probe.roundings += 2;
  }

  /// The sign of R(n, probe.d) - limit for a finite ratio.
  int side(int64_t n, Probe& probe, const Limit& limit) {
    if (limit.value == 0.0) return 1;  // a finite ratio is positive
    // Let X = R / limit and S = probe.ratio, k roundings. Then
    // (1 - u)^k <= S / X <= (1 + u)^k < 1 + 2ku for u = 2^-53, ku < 2^-13;
    // so S < 1 - 2ku proves X < 1 and S > 1 + 2ku proves X > 1. Both
    // thresholds are exact doubles. In [2^-900, 2^900] no product of S with
    // a factor (at least 2^-31, at most 2^31) leaves the normal range.
    if (probe.valid && probe.roundings < (uint64_t{1} << 40) && probe.ratio >= 0x1p-900 &&
        probe.ratio <= 0x1p900) {
      const double margin = static_cast<double>(probe.roundings) * 0x1p-52;
      if (probe.ratio < 1.0 - margin) {
        ++counts_.fast;
        return -1;
      }
      if (probe.ratio > 1.0 + margin) {
        ++counts_.fast;
        return 1;
      }
    }
    ++counts_.exact;
    BigInt num;
    BigInt den;
    exact_ratio(n, probe.d, num, den);
    num *= limit.q;
    den *= limit.p;
    const std::optional<double> fresh = approximate_quotient(num, den);
    probe.valid = fresh.has_value();
    if (fresh) {
      probe.ratio = *fresh;
      probe.roundings = 2;
    }
    return compare(num, den);
  }

  /// R(n, d) = num / den. REQUIRES: kind(n, d) is kFinite.
  ///   R = [K2^(d) / K1^(d)] [M2^(m) / M1^(m)]   (falling factorials, m = n - d)
  /// and each quotient of falling factorials has a form with min(d, K2 - K1)
  /// (or min(m, K2 - K1)) factors above and below.
  void exact_ratio(int64_t n, int64_t d, BigInt& num, BigInt& den) const {
    const int64_t m = n - d;
    if (d <= delta_) {
      num = range_product(K2_ - d + 1, K2_);
      den = range_product(K1_ - d + 1, K1_);
    } else {
      num = range_product(K1_ + 1, K2_);
      den = range_product(K1_ - d + 1, K2_ - d);
    }
    if (m <= delta_) {
      num *= range_product(M2_ - m + 1, M2_);
      den *= range_product(M1_ - m + 1, M1_);
    } else {
      num *= range_product(M2_ - m + 1, M1_ - m);
      den *= range_product(M2_ + 1, M1_);
    }
  }

  const int64_t K1_;
  const int64_t K2_;
  const int64_t M1_;
  const int64_t M2_;
  const int64_t delta_;
  const Limit accept_;
  const Limit reject_;
  const bool reject_strict_;
  ExactSearchCounts& counts_;
};

/// How often the search reports the sample size it has reached.
constexpr int64_t kProgressInterval = int64_t{1} << 16;

}  // namespace

PlanDesign design_exact_plan(const LotParameters& params, const SearchProgress& progress,
                             ExactSearchCounts* counts) {
  ExactSearchCounts local;
  ExactSearch search(params, counts ? *counts : local);
  PlanDesign design;
  design.plan = SamplingPlan(params.N);
  design.end = DesignEnd::kLotEnd;

  // From sample size 0 (where R is 1) on: the acceptance probe judges
  // a(n - 1) + 1, the rejection probe r(n - 1), or n while there is none.
  Probe accept_probe = search.start_accept();
  Probe reject_probe = search.start_reject();
  int64_t acceptance = -1;  // none
  std::optional<int64_t> rejection;
  for (int64_t n = 0; n <= params.N; ++n) {
    const bool accepted = search.accepts(n, accept_probe);
    if (accepted) acceptance = accept_probe.d;
    const bool rejected = search.rejects(n, reject_probe);
    if (rejected) {
      rejection = reject_probe.d;
    } else if (rejection) {
      rejection = reject_probe.d + 1;
    }
    if (n >= 2) {
      PlanRow row;
      if (acceptance >= 0) row.acceptance = static_cast<int32_t>(acceptance);
      if (rejection) row.rejection = static_cast<int32_t>(*rejection);
      design.plan.append(row);
      if (row.closes()) {
        design.end = DesignEnd::kComplete;
        break;
      }
    }
    if (progress && n % kProgressInterval == 0 && n > 0) progress(static_cast<int32_t>(n));
    // The next sample size's probes: an accepting count's successor is one
    // count up, a rejecting count stays.
    if (accepted) {
      search.next_count(n, accept_probe);
    } else {
      search.next_sample_size(n, accept_probe);
    }
    if (rejected) {
      search.next_sample_size(n, reject_probe);
    } else {
      search.next_count(n, reject_probe);
    }
  }
  return design;
}

}  // namespace kestor
