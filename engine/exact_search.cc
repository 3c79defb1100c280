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
// factors, so it carries its ratio along, divided by its limit, as the
// quotient of two products, each a double-word kept exact but for one
// rounding of the low part per move: a bound of about 2^-100 per move, so
// that only a ratio all but equal to its limit is left unplaced. That one
// takes a second look in double-word arithmetic from an anchor of the path,
// and one that this cannot settle either (a ratio equal to its limit) is
// settled in exact integers. Both give the probe a fresh value.
// doc/exact-search.md has the error bounds and the proof that every plan
// closes by sample size N.
#include "engine/exact_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define KESTOR_SEARCH_THREADS 1
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#endif

#include "engine/big_int.h"
#include "engine/double_word.h"

// The walk takes a fused multiply-add per product; on x86-64, where the
// processor may lack it, the walk is built both with and without it, and the
// one the processor runs is picked when the program starts.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__FMA__)
#define KESTOR_WITH_FMA [[gnu::noinline, gnu::target_clones("fma", "default")]]
#else
#define KESTOR_WITH_FMA [[gnu::noinline]]
#endif

namespace kestor {

namespace {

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

/// One judged count, (n, d), as it moves from sample size to sample size,
/// m = n - d. Its value is X = R(n, d) / limit as the quotient
/// (p + ep) / (q + eq) of two double-words, within a relative `units` 2^-100
/// (see judge()); `threshold` is (units + 2) 2^-98, or more where the search
/// widens it. p is NaN where there is
/// no value. `moves` counts the moves since the two were last renormalised.
struct Probe {
  int64_t d = 0;
  int64_t m = 0;
  double p = std::numeric_limits<double>::quiet_NaN();
  double ep = 0.0;
  double q = 1.0;
  double eq = 0.0;
  double threshold = 0.0;
  int moves = 0;
};

/// A point (d, m) of a probe's path (n = d + m) where `value` = R / limit
/// within a relative (1 + 2^-100)^ops - 1, for the second, double-word look.
struct Anchor {
  int64_t d = 0;
  int64_t m = 0;
  DoubleWord value;
  uint64_t ops = 0;
};

/// The sign of a comparison and the probe's fresh value, hi + lo within a
/// relative `units` 2^-100 (hi NaN for none).
struct Settled {
  int sign = 0;
  double hi = 0.0;
  double lo = 0.0;
  double units = 0.0;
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
  const int64_t shift =
      63 + static_cast<int64_t>(y.bit_length()) - static_cast<int64_t>(x.bit_length());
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

/// The bits of a double and back, by copying (the browser build's library
/// has no std::bit_cast).
uint64_t bits_of(double x) {
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}
double double_of(uint64_t bits) {
  double x = 0.0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

/// 2^e. REQUIRES: -1022 <= e <= 1023.
double power_of_two(int e) { return double_of(static_cast<uint64_t>(e + 1023) << 52); }

/// The e with x = f 2^e, f in [0.5, 1). REQUIRES: x positive and normal.
int exponent_of(double x) { return static_cast<int>((bits_of(x) >> 52) & 0x7ff) - 1022; }

/// Scales x to a high part in [0.5, 1) by a power of 2, exactly (a low part
/// that falls below the normal range loses less than 2^-1073 of the high
/// part, far below what an operation counts), and adds the power's exponent
/// times `sign` to `scale`. REQUIRES: x.hi positive and normal.
void scale_down(DoubleWord& x, int64_t& scale, int sign) {
  const int e = exponent_of(x.hi);
  const double power = power_of_two(-e);
  x = {x.hi * power, x.lo * power};
  scale += sign * e;
}

/// x y within a relative 9u^2, counted as two operations: x y = (x b)(1 + r),
/// b = y.hi, r = y.lo / b, |r| <= u: c = x b within 1.5u^2 + 4u^3 (times()),
/// then c + c r, dropping c.lo r (at most u^2) and rounding r, c.hi r and
/// the last sum (u^2, u^2, 2u^2). REQUIRES: y.hi positive.
DoubleWord product(DoubleWord x, DoubleWord y) {
  const DoubleWord c = times(x, y.hi);
  const double cr = c.hi * (y.lo / y.hi);
  const DoubleWord sum = fast_two_sum(c.hi, cr);
  return fast_two_sum(sum.hi, sum.lo + c.lo);
}

/// The products of a second look, dealt out to lanes: V = prod above[l] /
/// prod below[l] * 2^scale.
constexpr int kLanes = 4;
struct Lanes {
  DoubleWord above[kLanes] = {{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}};
  DoubleWord below[kLanes] = {{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}};
  int64_t scale = 0;

  void rescale() {
    for (int l = 0; l < kLanes; ++l) {
      scale_down(above[l], scale, 1);
      scale_down(below[l], scale, -1);
    }
  }

  /// Takes the factors (top + step t) / (bottom + step t) for from <= t < to,
  /// each below 2^31. Between rescalings a lane takes at most 16 factors, so
  /// from [0.5, 1) it stays below 2^496, far inside the range of the bounds.
  void take(int64_t top, int64_t bottom, int64_t step, int64_t from, int64_t to) {
    constexpr int64_t kRound = kLanes * 16;
    for (int64_t t = from; t < to;) {
      const int64_t round_end = std::min(to, t + kRound);
      for (; t + kLanes <= round_end; t += kLanes) {
        for (int l = 0; l < kLanes; ++l) {
          above[l] = times(above[l], static_cast<double>(top + step * (t + l)));
          below[l] = times(below[l], static_cast<double>(bottom + step * (t + l)));
        }
      }
      for (int l = 0; t < round_end; ++t, ++l) {
        above[l] = times(above[l], static_cast<double>(top + step * t));
        below[l] = times(below[l], static_cast<double>(bottom + step * t));
      }
      rescale();
    }
  }
};

class ExactSearch {
 public:
  ExactSearch(const LotParameters& p, CarriedBound bound)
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
        accept_zero_(p.accept_limit == 0.0),
        per_move_(bound == CarriedBound::kTight ? 0x1p-98 : 0x1p-51) {}

  /// A probe at (0, 0), where R is 1, judged against `limit`, and its anchor.
  static Probe start(const Limit& limit, Anchor& anchor) {
    Probe probe;
    if (limit.value > 0.0) {
      fresh(probe, {0, 1.0, 0.0, 0.0});
      probe.q = limit.value;  // X = 1 / limit exactly
      renormalise(probe);
      anchor.value = divided({1.0, 0.0}, limit.value);
      anchor.ops = 1;
    }
    return probe;
  }
  Probe start_accept() { return start(accept_, accept_anchor_); }
  Probe start_reject() { return start(reject_, reject_anchor_); }

  /// Moves the acceptance probe over the sample sizes n0..n1: at each it
  /// judges R(n, d) <= B for its count d and moves one count up if that
  /// accepts. Writes the sample sizes of its moves up to `ups` (room for
  /// n1 - n0 + 1) and returns how many; adds its comparisons to `counts`.
  int64_t walk_accept(Probe& probe, int64_t n0, int64_t n1, int32_t* ups,
                      ExactSearchCounts& counts) {
    return walk(probe, n0, n1, ups, counts, accept_, accept_anchor_, accept_zero_, true);
  }

  /// Moves the rejection probe over n0..n1: at each it judges R(n, d) > B and
  /// R(n, d) >= A for its count d and moves one count up unless that rejects.
  /// Writes the sample sizes of its moves up to `ups`, returns how many, and
  /// sets `first_reject` at the first sample size that rejects.
  int64_t walk_reject(Probe& probe, int64_t n0, int64_t n1, int32_t* ups, int64_t& first_reject,
                      ExactSearchCounts& counts) {
    const int64_t count =
        walk(probe, n0, n1, ups, counts, reject_, reject_anchor_, false, reject_strict_);
    // Every sample size of n0..n1 not among the moves up rejects.
    if (first_reject < 0) {
      int64_t n = n0;
      for (int64_t i = 0; i < count && ups[i] == n; ++i) ++n;
      if (n <= n1) first_reject = n;
    }
    return count;
  }

  /// Whether the probe's count is one that will never again have a finite
  /// ratio: its walk then costs next to nothing.
  bool past_finite(const Probe& probe) const { return probe.d > K1_ || probe.m > M2_; }

 private:
  /// Gives the probe the value `v` (1 over 1, within v.units).
  static void fresh(Probe& probe, const Settled& v) {
    probe.p = v.hi;
    probe.ep = v.lo;
    probe.q = 1.0;
    probe.eq = 0.0;
    probe.threshold = (v.units + 2.0) * 0x1p-98;
    probe.moves = 0;
    keep_in_range(probe);
  }

  /// Drops the value (p NaN) unless p lies far inside the normal range, so
  /// that no product of the next 16 moves leaves it and each rounding stays
  /// relative (or, for a low part, below u^2 of its high part).
  static void keep_in_range(Probe& probe) {
    if (!(probe.p >= 0x1p-400 && probe.p <= 0x1p400)) {
      probe.p = std::numeric_limits<double>::quiet_NaN();
    }
  }

  /// Multiplies the double-word hi + lo by the count c (below 2^31, exact):
  /// hi c is split exactly into its double and the rest (an exact
  /// transformation by fused multiply-add), and lo c plus that rest rounded
  /// once, the only rounding.
  static void times_count(double& hi, double& lo, double c) {
    const double product = hi * c;
    const double rest = std::fma(hi, c, -product);
    lo = std::fma(lo, c, rest);
    hi = product;
  }

  /// Every kRenormalise moves, each double-word is made hi + lo with |lo| at
  /// most u |hi| again (exactly), and both are scaled by the same power of 2
  /// (exactly), q's high part into [0.5, 1). Between these, a low part grows
  /// to at most 17u of its high part, whose products by 16 counts below
  /// 2^31 stay below 2^496.
  static constexpr int kRenormalise = 16;
  static void renormalise(Probe& probe) {
    DoubleWord p = fast_two_sum(probe.p, probe.ep);
    DoubleWord q = fast_two_sum(probe.q, probe.eq);
    const double power = power_of_two(-exponent_of(q.hi));
    probe.p = p.hi * power;
    probe.ep = p.lo * power;
    probe.q = q.hi * power;
    probe.eq = q.lo * power;
    probe.moves = 0;
    keep_in_range(probe);
  }

  /// Moves the probe by the factor a / b of the counts a and b.
  static void move(Probe& probe, double a, double b, double per_move) {
    times_count(probe.p, probe.ep, a);
    times_count(probe.q, probe.eq, b);
    probe.threshold += per_move;
    if (++probe.moves == kRenormalise) renormalise(probe);
  }

  /// The sign of X - 1 where the probe's value shows it, else 0 (NaN among).
  ///
  /// P = p + ep and Q = q + eq stand for P* and Q* with X = P* / Q*. A move
  /// multiplies both by counts: the products p a and q b are split exactly,
  /// and only the new low part ep a + rest is rounded, by at most u times a
  /// low part of at most 17u of its high part (u = 2^-53): the two relative
  /// errors grow by at most 34u^2 (1 + 2^-40) < 2^-100 in all per move. The
  /// renormalisations and the scalings are exact, or, for a low part that
  /// falls below the normal range, lose less than u^2 of its high part at
  /// the smallest, which the bound's slack holds. So after `units`' worth of
  /// moves, |P - P*| <= e1 P*, |Q - Q*| <= e2 Q* with e1 + e2 <= e =
  /// units 2^-100. Then t = (p - q) + (ep - eq): p - q is exact where
  /// q / 2 <= p <= 2q (Sterbenz), and else its sign is plain; rounding
  /// ep - eq and the sum errs by at most 2^-100 q + u |t|. Where P <= 2.01 Q,
  /// |(P - Q) - (P* - Q*)| <= 2.1 e Q, so t beyond (units + 2) 2^-98 q
  /// (rounded) either way gives the sign of P* - Q*, that of X - 1.
  static int judge(const Probe& probe) {
    const double t = (probe.p - probe.q) + (probe.ep - probe.eq);
    const double bound = probe.threshold * probe.q;
    if (t > bound) return 1;
    if (t < -bound) return -1;
    return 0;
  }

  /// The walk of one probe: a tight loop over the sample sizes, its state in
  /// locals, where a ratio its value places moves on at once and any other
  /// takes the slower looks out of line. The probe moves up where its count
  /// is 0 (R = 0), or finite with R < limit, or R = limit when `up_on_tie`;
  /// never for a finite R when `never_up`.
  KESTOR_WITH_FMA int64_t walk(Probe& probe, int64_t n0, int64_t n1, int32_t* ups,
                               ExactSearchCounts& counts, const Limit& limit, Anchor& anchor,
                               bool never_up, bool up_on_tie) {
    Probe p = probe;
    int64_t count = 0;
    uint64_t fast = 0;
    const int64_t K1 = K1_, K2 = K2_, M1 = M1_, M2 = M2_;
    const double per_move = per_move_;
    for (int64_t n = n0; n <= n1; ++n) {
      // The move most sample sizes make: a finite ratio its value places
      // above its limit moves down, for either probe. A run of them takes
      // only this loop.
      if (!never_up && p.d <= K1) {
        const int64_t n_start = n;
        while (n <= n1 && p.m <= M2 && judge(p) > 0) {
          move(p, static_cast<double>(M2 - p.m), static_cast<double>(M1 - p.m), per_move);
          ++p.m;
          ++n;
        }
        fast += static_cast<uint64_t>(n - n_start);
        if (n > n1) break;
      }
      bool up;
      if (p.d > K1) {  // R is +infinity
        up = false;
      } else if (p.m > M2) {  // R is 0
        up = true;
      } else {
        int sign = 1;  // for a limit of 0, which no finite ratio is at or below
        if (!never_up) {
          sign = judge(p);
          if (sign != 0) {
            ++fast;
          } else {
            const Settled settled = look_again(p.d, p.m, limit, anchor, counts);
            fresh(p, settled);
            sign = settled.sign;
          }
        }
        up = sign < 0 || (sign == 0 && up_on_tie);
        // Where the next ratio is no longer finite (K1 - d or M2 - m is 0)
        // the value is never used again.
        if (up) {
          move(p, static_cast<double>(K2 - p.d), static_cast<double>(K1 - p.d), per_move);
        } else {
          move(p, static_cast<double>(M2 - p.m), static_cast<double>(M1 - p.m), per_move);
        }
      }
      if (up) {
        ++p.d;
        ups[count++] = static_cast<int32_t>(n);
      } else {
        ++p.m;
      }
    }
    probe = p;
    counts.fast += fast;
    return count;
  }

  /// The sign of R(d, m) - limit where the probe's value could not tell it:
  /// the double-word look, then exact integers; with the probe's fresh value.
  [[gnu::noinline]] Settled look_again(int64_t d, int64_t m, const Limit& limit, Anchor& anchor,
                                       ExactSearchCounts& counts) const {
    const Settled refined = refine(d, m, anchor, limit);
    if (refined.sign != 0) {
      ++counts.refined;
      return refined;
    }
    ++counts.exact;
    return settle_exactly(d, m, limit);
  }

  /// The second look at X = R(n, d) / limit: the probe's double-word value
  /// carried from its anchor to (n, d) by the factors of the path between,
  /// R(n, d) / R(n0, d0) = prod_{d0 <= j < d} (K2 - j) / (K1 - j)
  ///                     * prod_{m0 <= i < m} (M2 - i) / (M1 - i),
  /// its numerators and denominators multiplied up apart, scaled so that
  /// nothing overflows on the way. Each product errs by a relative 2u^2 at
  /// most; counting 2^-100 = 64u^2 for each, V = X (1 + mu') with |mu'| <=
  /// mu = ops 2^-99. Returns the sign of X - 1 when the value shows it, else
  /// 0, with the value and its bound as the probe's fresh value; (n, d)
  /// becomes the anchor. NaN for the value when it left the range of the
  /// bounds.
  ///
  /// Where the path from the anchor is longer than R(n, d)'s own form of
  /// min(d, K2 - K1) + min(m, K2 - K1) factors above and below (as
  /// exact_ratio() forms it), the value is made afresh from 1 / limit in that
  /// form instead, the same way and with the same bound: a lot with K1 and K2
  /// a few items apart then looks at a probe in a few operations however far
  /// it has come.
  [[gnu::noinline]] Settled refine(int64_t d, int64_t m, Anchor& anchor, const Limit& limit) const {
    constexpr Settled kNone{0, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
    DoubleWord v = anchor.value;
    uint64_t ops = anchor.ops;
    // The factors still to take: up ones (d - j of them, each above 1) from
    // the count d, from number + j over denominator + j; down ones (m - i, each
    // below 1) likewise.
    int64_t j = anchor.d, i = anchor.m;
    int64_t up_top = K2_, up_bottom = K1_, up_step = -1;
    int64_t down_top = M2_, down_bottom = M1_, down_step = -1;
    const int64_t afresh = std::min(d, delta_) + std::min(m, delta_);
    if (afresh < (d - anchor.d) + (m - anchor.m)) {
      v = divided({1.0, 0.0}, limit.value);
      ops = 1;
      j = d - std::min(d, delta_);
      i = m - std::min(m, delta_);
      if (d > delta_) {
        // K2^(d) / K1^(d) = prod (K1 + 1 + t) / (K1 - d + 1 + t), t < K2 - K1.
        up_top = K1_ + 1 - j;
        up_bottom = K1_ - d + 1 - j;
        up_step = 1;
      }
      if (m > delta_) {
        // M2^(m) / M1^(m) = prod (M2 - m + 1 + t) / (M2 + 1 + t), t < K2 - K1.
        down_top = M2_ - m + 1 - i;
        down_bottom = M2_ + 1 - i;
        down_step = 1;
      }
    }
    // The factor of step j (or i) is (top + step j) / (bottom + step j). The
    // numerators and the denominators go into products of their own, each
    // factor a double-word product by a double, with no division; V is their
    // quotient at the end. A product errs as times() does and counts as one
    // operation, as the product and the quotient of a factor did. The
    // factors are dealt out to kLanes products of each kind, which the
    // processor runs side by side, and the lanes multiplied together at the
    // end, each of those products counting as two operations; the final
    // quotient counts as two (below).
    Lanes lanes;
    lanes.above[0] = v;
    lanes.rescale();
    lanes.take(up_top, up_bottom, up_step, j, d);
    lanes.take(down_top, down_bottom, down_step, i, m);
    ops += 2 * static_cast<uint64_t>((d - j) + (m - i)) + 2 + 4 * (kLanes - 1);
    DoubleWord above = lanes.above[0];
    DoubleWord below = lanes.below[0];
    for (int l = 1; l < kLanes; ++l) {
      above = product(above, lanes.above[l]);
      below = product(below, lanes.below[l]);
    }
    int64_t scale = lanes.scale;  // V = above / below * 2^scale
    scale_down(above, scale, 1);
    scale_down(below, scale, -1);
    // above / below = (above / b) / (1 + r), b = below.hi, r = below.lo / b,
    // |r| <= u: q = above / b within 3u^2, then q - q r, dropping q.lo r and
    // r^2 (each at most u^2) and rounding r, q.hi r and the last sum (u^2,
    // u^2, 2u^2): 9u^2 in all, under the two operations it counts.
    const DoubleWord q = divided(above, below.hi);
    const double qr = q.hi * (below.lo / below.hi);
    const DoubleWord sum = fast_two_sum(q.hi, -qr);
    v = fast_two_sum(sum.hi, sum.lo + q.lo);
    // Far from overflow and underflow, where the bounds hold.
    if (scale < -600 || scale > 600) return kNone;
    const double power = power_of_two(static_cast<int>(scale));
    v = {v.hi * power, v.lo * power};
    if (!(v.hi >= 0x1p-600 && v.hi <= 0x1p600)) return kNone;
    anchor = {d, m, v, ops};
    // |lo| is at most 2^-53 |hi|: hi < 0.5 or hi > 2 settles the side, and
    // otherwise hi - 1 is exact and t within a relative u of V - 1.
    const double units = 2 * static_cast<double>(ops);  // mu in units of 2^-100
    if (v.hi < 0.5) return {-1, v.hi, v.lo, units};
    if (v.hi > 2.0) return {1, v.hi, v.lo, units};
    const double mu = static_cast<double>(ops) * 0x1p-99;
    const double t = (v.hi - 1.0) + v.lo;
    if (t < -4 * mu) return {-1, v.hi, v.lo, units};
    if (t > 4 * mu) return {1, v.hi, v.lo, units};
    return {0, v.hi, v.lo, units};
  }

  /// The sign of R(n, d) - limit in exact integers, with the quotient as a
  /// double within two roundings.
  [[gnu::noinline]] Settled settle_exactly(int64_t d, int64_t m, const Limit& limit) const {
    BigInt num;
    BigInt den;
    exact_ratio(d, m, num, den);
    num *= limit.q;
    den *= limit.p;
    const std::optional<double> fresh = approximate_quotient(num, den);
    // Two roundings: within 2u (1 + u) < 2^49 units of 2^-100.
    return {compare(num, den), fresh.value_or(std::numeric_limits<double>::quiet_NaN()), 0.0,
            0x1p49};
  }

  /// R(n, d) = num / den. REQUIRES: kind(n, d) is kFinite.
  ///   R = [K2^(d) / K1^(d)] [M2^(m) / M1^(m)]   (falling factorials, m = n - d)
  /// and each quotient of falling factorials has a form with min(d, K2 - K1)
  /// (or min(m, K2 - K1)) factors above and below.
  void exact_ratio(int64_t d, int64_t m, BigInt& num, BigInt& den) const {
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
  const bool accept_zero_;  ///< B = 0: no finite ratio accepts.
  const double per_move_;   ///< What a move adds to a probe's threshold.
  Anchor accept_anchor_;
  Anchor reject_anchor_;
};

/// How often the search reports the sample size it has reached.
constexpr int64_t kProgressInterval = int64_t{1} << 16;
/// The longest block of sample sizes the probes walk at a time (a divisor of
/// kProgressInterval), and on lots from kTwoThreads items on, where each
/// probe walks on a thread of its own, kProgressInterval.
constexpr int64_t kBlock = 4096;
constexpr int64_t kTwoThreads = int64_t{1} << 20;

#ifdef KESTOR_SEARCH_THREADS
/// Waits until `flag` is no longer `old`. The other thread rarely takes
/// long (the two walks of a block take about as long, the rows of a block
/// far less), and waking a sleeping thread can take longer than a block's
/// walk, so it spins a while before it sleeps.
void await_change(const std::atomic<uint32_t>& flag, uint32_t old) {
  for (int spin = 0; spin < (1 << 14); ++spin) {
    if (flag.load(std::memory_order_acquire) != old) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  while (flag.load(std::memory_order_acquire) == old) flag.wait(old, std::memory_order_acquire);
}

/// Moves `flag` on and wakes its waiter.
void signal(std::atomic<uint32_t>& flag) {
  flag.fetch_add(1, std::memory_order_release);
  flag.notify_one();
}

/// Walks the rejection probe on a thread of its own, a block at a time,
/// while the caller walks the acceptance probe: the two walks share nothing
/// but the search's constants.
class RejectionWalker {
 public:
  RejectionWalker(ExactSearch& search, Probe& probe, int32_t* ups, int64_t& first_reject,
                  ExactSearchCounts& counts)
      : thread_([this, &search, &probe, ups, &first_reject, &counts] {
          for (uint32_t seen = 0;; ++seen) {
            await_change(begin_, seen);
            if (stop_) return;
            try {
              count_ = search.walk_reject(probe, n0_, n1_, ups, first_reject, counts);
            } catch (...) {
              error_ = std::current_exception();
            }
            signal(end_);
          }
        }) {}
  RejectionWalker(const RejectionWalker&) = delete;
  RejectionWalker& operator=(const RejectionWalker&) = delete;
  ~RejectionWalker() {
    if (started_ != finished_) finish_walk();
    stop_ = true;
    signal(begin_);
    thread_.join();
  }

  /// Starts the walk of the sample sizes n0..n1.
  void start(int64_t n0, int64_t n1) {
    n0_ = n0;
    n1_ = n1;
    ++started_;
    signal(begin_);
  }

  /// Waits for the walk; returns its number of moves up.
  int64_t finish() {
    finish_walk();
    if (error_) std::rethrow_exception(error_);
    return count_;
  }

 private:
  void finish_walk() {
    await_change(end_, finished_);
    ++finished_;
  }

  // Written before a signal and read after the wait for it.
  int64_t n0_ = 0;
  int64_t n1_ = 0;
  int64_t count_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
  std::atomic<uint32_t> begin_{0};
  std::atomic<uint32_t> end_{0};
  uint32_t started_ = 0;   // blocks started, on the caller's side
  uint32_t finished_ = 0;  // and finished
  std::thread thread_;     // last: it starts once the rest is built
};
#endif

}  // namespace

PlanDesign design_exact_plan(const LotParameters& params, const SearchProgress& progress,
                             ExactSearchCounts* counts, std::optional<int32_t> last,
                             CarriedBound bound) {
  const int64_t end = last ? std::min<int64_t>(*last, params.N) : params.N;
  ExactSearch search(params, bound);
  PlanDesign design;
  design.plan = SamplingPlan(params.N);
  design.end = DesignEnd::kLotEnd;

  // From sample size 0 (where R is 1) on, a block of sample sizes at a time,
  // each probe walks the block on its own; then the block's rows follow from
  // where they moved up. After sample size n the acceptance probe's count is
  // one above a(n) (-1 for none), and the rejection probe's count is r(n)
  // from the first sample size that rejects on (none before). The rows go
  // into the plan a run of equal numbers at a time, from sample size 2.
  Probe accept_probe = search.start_accept();
  Probe reject_probe = search.start_reject();
  int64_t first_reject = -1;
  ExactSearchCounts accept_counts;
  ExactSearchCounts reject_counts;
  bool two_threads = false;
#ifdef KESTOR_SEARCH_THREADS
  two_threads = end >= kTwoThreads && std::thread::hardware_concurrency() > 1;
#endif
  const int64_t longest = two_threads ? kProgressInterval : kBlock;
  // Room for the moves up of the longest block.
  std::vector<int32_t> accept_ups(static_cast<std::size_t>(std::min(longest, end + 1)));
  std::vector<int32_t> reject_ups(accept_ups.size());
#ifdef KESTOR_SEARCH_THREADS
  std::optional<RejectionWalker> rejection_walker;
  if (two_threads) {
    try {
      rejection_walker.emplace(search, reject_probe, reject_ups.data(), first_reject,
                               reject_counts);
    } catch (const std::system_error&) {
      two_threads = false;  // no thread to be had: the probes walk one after the other
    }
  }
#endif
  PlanRow run;                  // the numbers since sample size run.n
  int64_t run_acceptance = -2;  // no run yet
  int64_t run_rejection = -2;
  int64_t length = 64;
  for (int64_t n0 = 0; n0 <= end && design.end != DesignEnd::kComplete;) {
    // Blocks of a power of 2 that divides their first sample size, from 64
    // to kBlock, at most a sixteenth of the way come: past the sample size
    // that closes the plan, the probes walk at most that far on.
    while (length < longest && length * 16 <= n0 && n0 % (2 * length) == 0) length *= 2;
    const int64_t n1 = std::min(n0 + length - 1, end);
    int64_t reject_count = 0;
    // A probe past the finite ratios walks on this thread.
    const bool apart = two_threads && !search.past_finite(reject_probe);
#ifdef KESTOR_SEARCH_THREADS
    if (apart) rejection_walker->start(n0, n1);
#endif
    const int64_t accept_count =
        search.walk_accept(accept_probe, n0, n1, accept_ups.data(), accept_counts);
#ifdef KESTOR_SEARCH_THREADS
    if (apart) reject_count = rejection_walker->finish();
#endif
    if (!apart) {
      reject_count =
          search.walk_reject(reject_probe, n0, n1, reject_ups.data(), first_reject, reject_counts);
    }
    // The counts as they stood before the block.
    int64_t acceptance = accept_probe.d - accept_count - 1;
    int64_t reject_d = reject_probe.d - reject_count;
    // The sample sizes where a number may change: the moves up, the first
    // rejection and the first row, in order.
    int64_t i = 0, j = 0;
    int64_t n = std::max<int64_t>(n0, 2);
    while (n <= n1) {
      while (i < accept_count && accept_ups[i] <= n) {
        ++acceptance;
        ++i;
      }
      while (j < reject_count && reject_ups[j] <= n) {
        ++reject_d;
        ++j;
      }
      const int64_t rejection = first_reject >= 0 && first_reject <= n ? reject_d : -1;
      if (acceptance != run_acceptance || rejection != run_rejection) {
        if (run_acceptance != -2) design.plan.append_through(static_cast<int32_t>(n - 1), run);
        run = PlanRow{static_cast<int32_t>(n), std::nullopt, std::nullopt};
        if (acceptance >= 0) run.acceptance = static_cast<int32_t>(acceptance);
        if (rejection >= 0) run.rejection = static_cast<int32_t>(rejection);
        run_acceptance = acceptance;
        run_rejection = rejection;
        if (run.closes()) {
          design.plan.append_through(static_cast<int32_t>(n), run);
          design.end = DesignEnd::kComplete;
          break;
        }
      }
      // The next sample size where a number may change.
      int64_t next = n1 + 1;
      if (i < accept_count) next = std::min<int64_t>(next, accept_ups[i]);
      if (j < reject_count) next = std::min<int64_t>(next, reject_ups[j]);
      if (first_reject > n) next = std::min(next, first_reject);
      n = next;
    }
    // Reported once the block's first sample size has left the plan open.
    if (n0 > 0 && n0 % kProgressInterval == 0 && progress &&
        (design.end != DesignEnd::kComplete || run.n > n0)) {
      progress(static_cast<int32_t>(n0));
    }
    n0 = n1 + 1;
  }
  // Not reached without `last`: sample size N closes every plan. The plan
  // keeps what was found.
  if (design.end != DesignEnd::kComplete && run_acceptance != -2) {
    design.plan.append_through(static_cast<int32_t>(end), run);
  }
  if (counts) {
    for (const ExactSearchCounts* c : {&accept_counts, &reject_counts}) {
      counts->fast += c->fast;
      counts->refined += c->refined;
      counts->exact += c->exact;
    }
  }
  return design;
}

}  // namespace kestor
