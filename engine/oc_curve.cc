// The forward recursion over the undecided states.
//
// Only the live window is held: the counts d of one sample size that neither
// accept nor reject and that the lot can still produce, lo <= d <= hi, kept
// in a buffer whose slot 0 is count lo - 1. A draw reads counts lo - 1 to
// hi + 1, so a zero sits in the slot on either side of the window. The
// window never widens by more than one count a draw, and the plan's numbers
// narrow it, so the buffers grow to the widest window the walk meets and no
// further: nothing is held per sample size or per item of the lot. Each
// sample size costs the window's width, and the walk ends as soon as every
// state is decided or has underflowed to 0, which for a lot far from K1 and
// K2 comes within a few sample sizes; for a lot above kShortcutsAbove items,
// also once less than kUndecidedCut is left undecided.
//
// A move over a run of sample sizes costs a product of min(m, k - lo) ratios
// and two kernels of the window's width times its columns, instead of m
// times the width: at a lot of 2^31 - 1 items with small k it takes runs of
// 10^9 sample sizes in microseconds, and at k near K1 = 10^6 runs of about a
// thousand sample sizes over windows of sixty counts ten times faster than
// draw by draw. Its arithmetic keeps every figure to relative rounding: the
// sums it forms are of positive terms, a complement is taken only of a sum
// at most a half, and the factors stay inside kFactorRange.
#include "engine/oc_curve.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "engine/draw_step.h"
#include "engine/lot_group.h"
#include "engine/lot_walk.h"

namespace kestor {

OcPoint oc_point(const LotOutcome& outcome, int64_t lot_size, int32_t last_sample_size) {
  const double N = static_cast<double>(lot_size);
  OcPoint point;
  point.k = outcome.k;
  point.p_accept = outcome.accept;
  point.p_reject = outcome.reject;
  point.p_undecided = outcome.undecided;
  // An undecided run has inspected the last sample size; rejected and
  // undecided lots are then inspected in full.
  point.asn = outcome.decided_items + outcome.undecided * static_cast<double>(last_sample_size);
  point.aoq = outcome.accept_outgoing / N;
  point.ati = outcome.accept_items + (outcome.reject + outcome.undecided) * N;
  point.cut_at = outcome.cut_at;
  point.cut_mass = outcome.cut_mass;
  point.decided_within = outcome.decided_within;
  point.p_beyond = outcome.p_beyond;
  return point;
}

namespace {

/// H(m, 0; M, K) = C(M - K, m) / C(M, m), the chance that m draws from M
/// items of which K are nonconforming are all conforming, as value *
/// 2^exponent with value in [0.5, 1): a product of min(m, K) ratios, taken
/// in blocks whose numerators and denominators stay far inside the range of
/// a double. REQUIRES: m <= M - K.
double all_conforming(int64_t M, int64_t K, int64_t m, int& exponent) {
  const int64_t factors = std::min(m, K);
  // C(M - K, m) / C(M, m) = prod (M - K - i) / (M - i) over i < m
  //                       = prod (M - m - i) / (M - i) over i < K.
  const int64_t top = m <= K ? M - K : M - m;
  double value = 0.5;
  exponent = 1;
  constexpr int64_t kBlock = 16;  // 8 factors below 2^31 on each line stay below 2^248
  for (int64_t i = 0; i < factors; i += kBlock) {
    const int64_t end = std::min(factors, i + kBlock);
    double up[2] = {1.0, 1.0};
    double down[2] = {1.0, 1.0};
    int64_t j = i;
    for (; j + 1 < end; j += 2) {
      up[0] *= static_cast<double>(top - j);
      down[0] *= static_cast<double>(M - j);
      up[1] *= static_cast<double>(top - j - 1);
      down[1] *= static_cast<double>(M - j - 1);
    }
    if (j < end) {
      up[0] *= static_cast<double>(top - j);
      down[0] *= static_cast<double>(M - j);
    }
    int e = 0;
    value = std::frexp(value * ((up[0] / down[0]) * (up[1] / down[1])), &e);
    exponent += e;
  }
  return value;
}

/// Where the factors of a move's law may lie: far enough inside the range of
/// a double that their products neither overflow nor lose bits to
/// underflow.
constexpr double kFactorRange = 0x1p300;

/// The law of the counts that `m` draws reach from the open counts lo..hi,
/// with M items left of which k - d are nonconforming at count d:
///   T(d -> e) = C(m, e - d) C(k - d, e - d) C(M - k + d, m - e + d) / C(M, m)
///             = row(d) * column(e) * spread(e - d),
/// with column(lo) = T(lo -> lo) and row(lo) = spread(0) = 1; each factor
/// follows from its neighbour by an exact ratio of counts. A common ratio
/// rho is moved from the columns into the rows and the spread, so that the
/// rows and columns change slowly and the spread follows the Poisson weights
/// of the draws' mean.
class Kernel {
 public:
  Kernel(std::vector<double>& rows, std::vector<double>& columns, std::vector<double>& spread)
      : rows_(rows), columns_(columns), spread_(spread) {}

  /// Makes the factors for the rows lo..hi and the columns lo..top, with
  /// h00 = T(lo -> lo); false when some factor would leave kFactorRange.
  /// REQUIRES: 1 <= m <= M - k + lo, lo <= hi <= min(k, top), h00 in
  /// [1 / kFactorRange, 1].
  bool make(int64_t M, int64_t k, int64_t m, int64_t lo, int64_t hi, int64_t top, double h00) {
    M_ = M;
    k_ = k;
    m_ = m;
    lo_ = lo;
    const int64_t width = top - lo + 1;
    rows_.resize(static_cast<std::size_t>(hi - lo + 1));
    columns_.resize(static_cast<std::size_t>(width));
    spread_.resize(static_cast<std::size_t>(width));
    const double rho =
        k > lo ? static_cast<double>(k - lo) / static_cast<double>(M - k - m + lo + 1) : 1.0;
    double value = 1.0;
    for (int64_t d = lo; d <= hi; ++d) {
      rows_[static_cast<std::size_t>(d - lo)] = value;
      // row(d + 1) / row(d) = (M - k + d + 1) / (k - d), times rho
      if (d < hi) value *= static_cast<double>(M - k + d + 1) / static_cast<double>(k - d) * rho;
      if (!(value < kFactorRange)) return false;
    }
    value = h00;
    for (int64_t e = lo; e <= top; ++e) {
      columns_[static_cast<std::size_t>(e - lo)] = value;
      // column(e + 1) / column(e) = (k - e) / (M - k - m + e + 1), over rho;
      // 0 past the lot's k nonconforming items.
      value =
          e >= k
              ? 0.0
              : value * (static_cast<double>(k - e) / static_cast<double>(M - k - m + e + 1) / rho);
      if (value != 0.0 && value < h00 / kFactorRange) return false;
    }
    value = 1.0;
    for (int64_t j = 0; j < width; ++j) {
      spread_[static_cast<std::size_t>(j)] = value;
      // spread(j + 1) / spread(j) = (m - j) / (j + 1), times rho; 0 past m
      value =
          j >= m ? 0.0 : value * (static_cast<double>(m - j) / static_cast<double>(j + 1) * rho);
      if (!(value < kFactorRange)) return false;
    }
    return true;
  }

  /// The sum of T(d -> e) / row(d) over e in [first, last].
  /// REQUIRES: d <= first, last <= top().
  double partial_row(int64_t d, int64_t first, int64_t last) const {
    const double* column = columns_.data() - lo_;
    const double* spread = spread_.data() - d;
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    int64_t e = first;
    for (; e + 3 <= last; e += 4) {
      sums[0] += column[e] * spread[e];
      sums[1] += column[e + 1] * spread[e + 1];
      sums[2] += column[e + 2] * spread[e + 2];
      sums[3] += column[e + 3] * spread[e + 3];
    }
    for (; e <= last; ++e) sums[0] += column[e] * spread[e];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
  }
  double row(int64_t d) const { return rows_[static_cast<std::size_t>(d - lo_)]; }
  const double* columns() const { return columns_.data() - lo_; }  ///< Indexed by e.
  const double* spread() const { return spread_.data(); }
  /// T(d -> e + 1) / T(d -> e), at most 0 past the counts d can reach.
  double ratio(int64_t d, int64_t e) const {
    const int64_t j = e - d;
    return static_cast<double>(k_ - e) * static_cast<double>(m_ - j) /
           (static_cast<double>(j + 1) * static_cast<double>(M_ - k_ - m_ + e + 1));
  }
  int64_t top() const { return lo_ + static_cast<int64_t>(columns_.size()) - 1; }

 private:
  std::vector<double>& rows_;
  std::vector<double>& columns_;
  std::vector<double>& spread_;
  int64_t M_ = 0, k_ = 0, m_ = 0, lo_ = 0;
};

/// How far past the rejection number the kernels look for the tails at a
/// lot's first move; twice as far each time a tail has not settled there.
/// Each later move starts from what settled the move before, a little less.
constexpr int64_t kFirstTail = 8;

/// For each open count d = lo..hi with p[d] > 0: P(d -> below `first`) into
/// below[d - lo] and P(d -> `first` or more) into above[d - lo]; the second
/// is the complement of the first where the first is at most a half, else
/// the tail summed term by term to where what is left lies below the
/// rounding. `end` is the furthest count any row reaches; false when the
/// kernel's columns end before a tail settles.
bool split_rows(const Kernel& kernel, const double* p, int64_t lo, int64_t hi, int64_t first,
                int64_t end, std::vector<double>& below, std::vector<double>& above) {
  const int64_t top = kernel.top();
  below.assign(static_cast<std::size_t>(hi - lo + 1), 0.0);
  above.assign(static_cast<std::size_t>(hi - lo + 1), 0.0);
  for (int64_t d = lo; d <= hi; ++d) {
    if (p[d] == 0.0) continue;
    const std::size_t i = static_cast<std::size_t>(d - lo);
    below[i] = kernel.row(d) * kernel.partial_row(d, d, std::min(first - 1, top));
    if (first > top) continue;  // no row reaches `first`
    if (below[i] <= 0.5) {
      above[i] = std::max(0.0, 1.0 - below[i]);
      continue;
    }
    const double sum = kernel.partial_row(d, first, top);
    if (top < end) {
      // The terms fall from one count to the next by ratios that fall too:
      // past the last column at most its term * r / (1 - r) is left.
      const double r = kernel.ratio(d, top);
      const double last = kernel.columns()[top] * kernel.spread()[top - d];
      if (r >= 1.0 || last * r > sum * (1.0 - r) * 0x1p-60) return false;
    }
    above[i] = kernel.row(d) * sum;
  }
  return true;
}

/// What a move over a run of sample sizes settles.
struct Move {
  int64_t m = 0;                ///< The draws taken.
  int64_t hi = 0;               ///< The highest open count after them.
  double rejected = 0.0;        ///< P(rejected within them).
  double rejected_items = 0.0;  ///< E[sample size; rejected within them].
};

/// Takes up to `m` draws in one move from the open counts p[lo..hi] after
/// sample size `n`, through sample sizes n + 1..n + m whose numbers accept
/// none of those counts and reject from `reject_from` on; writes the open
/// counts after the move into `buffer` (from count lo - 1 to the new hi +
/// 1). Within those sample sizes a count only rises, so every way from
/// d to e < reject_from stays open all along, and the open counts after the
/// move follow T(d -> e), the hypergeometric law of m draws. A count d
/// reaches the rejection number with probability P(X >= c), c = reject_from
/// - d, at the draw T of its c-th nonconforming item, where E[T; T <= m] =
/// c (M + 1) / (K + 1) P(X* >= c + 1): X* counts the nonconforming items of
/// m + 1 draws from M + 1 items, K + 1 of them nonconforming (K = k - d).
/// The move is shortened where the chance of m conforming draws would leave
/// kFactorRange; empty (m = 0) when the move is not worth taking or the
/// arithmetic cannot vouch for it.
Move take_run(const double* p, int64_t lo, int64_t hi, int64_t n, int64_t m, int64_t N, int64_t k,
              int64_t reject_from, OcWorkspace& workspace, std::vector<double>& buffer) {
  const int64_t M = N - n;
  // Every open count keeps m + 1 conforming items to draw, so that no count
  // meets the lot's end within the move (nor within X*'s m + 1 draws).
  m = std::min(m, M - (k - lo) - 1);
  const int64_t width = hi - lo + 1;
  const bool rejects = reject_from != std::numeric_limits<int64_t>::max();
  // A walk draw by draw costs about m * width; the move a product of
  // min(m, k - lo) ratios and two kernels of width * columns.
  auto worth = [&](int64_t draws) {
    const int64_t end = std::min(k, hi + draws);
    const int64_t top = rejects ? std::min(end, reject_from + kFirstTail) : end;
    const int64_t kernels = 2 * width * (top - lo + 2);
    return draws >= 2 && draws * width > 2 * (std::min(draws, k - lo) + 2 * kernels + 64);
  };
  // Every open count keeps at least the chance H(m, 0) of the lowest, so the
  // open probability after the move is at least its probability before
  // times H(m, 0). That factor is kept above 2^-300, for the kernels'
  // range, and above 2^-1000 over the open probability, so that what is left
  // open stays a normal double that the cut counts rather than an underflow
  // to 0. H(m, 0) <= (1 - K / M)^m: the move is first cut to where that bound
  // stays in range, then halved while the product itself falls short.
  double open = 0.0;
  for (int64_t d = lo; d <= hi; ++d) open += p[d];
  const double budget = std::min(300.0, std::log2(open) + 1000.0);
  if (!(budget >= 1.0)) return {};
  const double halvings = -std::log2(1.0 - static_cast<double>(k - lo) / static_cast<double>(M));
  if (static_cast<double>(m) * halvings > budget) m = static_cast<int64_t>(budget / halvings);
  if (!worth(m)) return {};
  int exponent = 0;
  double value = all_conforming(M, k - lo, m, exponent);
  while (exponent < -budget) {
    m /= 2;
    if (!worth(m)) return {};
    value = all_conforming(M, k - lo, m, exponent);
  }
  const double h00 = std::ldexp(value, exponent);
  const int64_t end = std::min(k, hi + m);
  const int64_t new_hi = std::min(reject_from - 1, end);
  std::vector<double>* v = workspace.move;
  Kernel kernel(v[0], v[1], v[2]);
  // The kernel over the columns up to `first` + tail and the split of its
  // rows at `first`, the tail widened until every row's settles.
  auto split = [&](Kernel& law, int64_t law_M, int64_t law_k, int64_t draws, double law_h00,
                   int64_t first, int64_t law_end, std::vector<double>& below,
                   std::vector<double>& above, int64_t& hint) {
    for (int64_t tail = hint;; tail *= 2) {
      const int64_t top = std::min(law_end, first + tail);
      if (!law.make(law_M, law_k, draws, lo, hi, std::max(top, new_hi), law_h00)) return false;
      if (split_rows(law, p, lo, hi, first, law_end, below, above)) {
        hint = tail == hint ? std::max(kFirstTail, tail - tail / 8) : tail;
        return true;
      }
      if (top >= law_end) return false;
    }
  };
  Move move;
  if (!rejects) {
    if (!kernel.make(M, k, m, lo, hi, new_hi, h00)) return {};
  } else {
    if (!split(kernel, M, k, m, h00, reject_from, end, v[6], v[7], workspace.tails[0])) return {};
    // The draw at which a count reaches the rejection number: X* of m + 1
    // draws from M + 1 items, k + 1 - d nonconforming, against
    // reject_from + 1.
    Kernel star(v[3], v[4], v[5]);
    const double star_h00 =
        h00 * (static_cast<double>(M - k + lo - m) / static_cast<double>(M + 1));
    if (star_h00 < 1.0 / kFactorRange) return {};
    if (!split(star, M + 1, k + 1, m + 1, star_h00, reject_from + 1, std::min(k + 1, hi + m + 1),
               v[8], v[9], workspace.tails[1])) {
      return {};
    }
    const std::vector<double>& above = v[7];
    const std::vector<double>& star_above = v[9];
    for (int64_t d = lo; d <= hi; ++d) {
      if (p[d] == 0.0) continue;
      const std::size_t i = static_cast<std::size_t>(d - lo);
      const double c = static_cast<double>(reject_from - d);
      move.rejected += p[d] * above[i];
      move.rejected_items +=
          p[d] *
          (static_cast<double>(n) * above[i] +
           c * (static_cast<double>(M + 1) / static_cast<double>(k - d + 1)) * star_above[i]);
    }
  }

  // The open counts after the move: e from lo to new_hi, sums over d
  // rising.
  const std::size_t slots = static_cast<std::size_t>(new_hi - lo + 1) + 2;
  if (buffer.size() < slots) buffer.resize(std::max(slots, 2 * buffer.size()));
  std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(slots), 0.0);
  double* to = buffer.data() - (lo - 1);
  const double* column = kernel.columns();
  for (int64_t d = lo; d <= hi; ++d) {
    if (p[d] == 0.0) continue;
    const double weight = p[d] * kernel.row(d);
    const double* spread = kernel.spread() - d;
    for (int64_t e = d; e <= new_hi; ++e) to[e] += weight * (column[e] * spread[e]);
  }
  move.m = m;
  move.hi = new_hi;
  return move;
}

}  // namespace

OcPoint evaluate_lot(const SamplingPlan& plan, int32_t k, OcWorkspace& workspace,
                     int64_t shortcuts_above, int32_t beyond_n) {
  const int64_t N = plan.lot_size();
  const int32_t last = plan.last_sample_size();
  auto room = [](std::vector<double>& buffer, int64_t width) {
    const std::size_t slots = static_cast<std::size_t>(width) + 2;
    if (buffer.size() < slots) buffer.resize(std::max(slots, 2 * buffer.size()));
    return buffer.data();
  };
  // now[d - base] for d in [lo, hi]: probability of having drawn n items, d
  // of them nonconforming, without a decision. The undecided counts of a
  // sample size lie strictly between its two numbers, so they always form
  // one interval.
  double* now = room(workspace.before, 1);
  double* next = workspace.after.data();
  int64_t lo = 0;
  int64_t hi = 0;
  int64_t base = -1;
  now[0] = 0.0;
  now[1] = 1.0;
  now[2] = 0.0;
  bool live = true;

  LotWalk walk;
  int32_t cut_at = 0;
  double cut_mass = 0.0;

  // The distribution of the sample number, gathered as the walk goes: the
  // next level of kDecidedLevels that the probability decided so far has yet
  // to reach, and the undecided probability after `watch`, the sample size
  // beyond_n where that is short of the plan's last (past the last no run
  // goes on). A move over a run of sample sizes never ends past `watch`,
  // and is not taken where it would reach the next level (which of its
  // sample sizes reaches it the move cannot tell): it is tried again on
  // half as many sample sizes, and below the length a move is worth the
  // sample sizes are walked draw by draw, so each level is met at the
  // sample size of a draw.
  const int64_t watch = beyond_n > 0 && beyond_n < last ? beyond_n : -1;
  auto open_mass = [&] {
    const double* p = now - base;
    double mass = 0.0;
    for (int64_t d = lo; d <= hi; ++d) mass += p[d];
    return mass;
  };

  // The undecided probability after sample size `size`; below the cut the
  // walk ends there.
  auto cut = [&](int64_t size) {
    const double mass = open_mass();
    if (mass >= kUndecidedCut) return false;
    cut_at = static_cast<int32_t>(size);
    cut_mass = mass;
    return true;
  };

  const bool shortcuts = N > shortcuts_above;
  // Without the shortcuts, a closing plan's walk ends as soon as what is
  // still open can no longer change a single bit of any sum
  // (LotWalk::settled()): the figures are then exactly those of the walk to
  // the last sample size, which a lot far from K1 and K2 would otherwise
  // make through tiny and subnormal probabilities.
  const bool settles = !shortcuts && plan.complete();
  workspace.moves = 0;
  workspace.tails[0] = workspace.tails[1] = kFirstTail;
  PlanCursor run(plan);  // at the step of the sample size after the last judged
  std::size_t failed_run = plan.steps().size();  // a run no move could take
  // The most sample sizes a move may take before the next level is met, and
  // the sample size up to which the walk goes draw by draw to meet it.
  int64_t move_cap = std::numeric_limits<int64_t>::max();
  int64_t walk_to = 0;
  PlanCursor cursor(plan);
  for (int64_t n = 0; n < last && live;) {
    if (n == watch) walk.beyond = open_mass();
    if (shortcuts && n >= 2 && n >= walk_to) {
      // The run of sample sizes n + 1.. with the numbers of n: the open
      // counts already lie between them.
      const PlanRow& step = run.at(static_cast<int32_t>(n + 1));
      if (step.n <= n && run.step() != failed_run) {
        const int64_t run_end = run.next_change() != 0 ? run.next_change() - 1 : last;
        int64_t wanted = std::min(run_end - n, move_cap);
        if (n < watch) wanted = std::min(wanted, watch - n);
        const Move move = take_run(now - base, lo, hi, n, wanted, N, k, step.rejects_from(),
                                   workspace, workspace.after);
        if (move.m > 0 && walk.level < kDecidedLevels.size() &&
            reaches_level(walk.accept + walk.reject + move.rejected, kDecidedLevels[walk.level])) {
          // The move would reach the next level: not taken, tried on half.
          move_cap = move.m / 2;
          continue;
        }
        if (move.m == 0 && wanted < run_end - n) {
          // Too short a move to be worth it, or one that could not be taken:
          // the sample sizes it was held to are walked draw by draw, and the
          // rest of the run is tried again after them.
          walk_to = n + wanted;
        } else if (move.m > 0) {
          ++workspace.moves;
          now = workspace.after.data();
          std::swap(workspace.before, workspace.after);
          base = lo - 1;
          hi = move.hi;
          n += move.m;
          walk.reject += move.rejected;
          walk.reject_items += move.rejected_items;
          const double* p = now - base;
          while (lo <= hi && p[lo] == 0.0) ++lo;
          while (hi >= lo && p[hi] == 0.0) --hi;
          live = lo <= hi;
          if (live && cut(n)) live = false;
          continue;
        } else {
          // The rest of the run is walked draw by draw: a shorter move would
          // not be taken either.
          failed_run = run.step();
        }
      }
    }
    // Draw item n + 1 out of the `left` items, of which k - d are
    // nonconforming. Counts the lot cannot produce (more than k nonconforming
    // or more than N - k conforming drawn) have probability 0 and are left out.
    const int64_t left = N - n;
    const int64_t size = n + 1;
    n = size;
    const int64_t new_lo = std::max(lo, size - (N - k));
    const int64_t new_hi = std::min<int64_t>(hi + 1, k);
    now[lo - 1 - base] = 0.0;
    now[hi + 1 - base] = 0.0;
    next = room(workspace.after, new_hi - new_lo + 1);
    const int64_t next_base = new_lo - 1;
    draw_next_item(now - base, next - next_base, new_lo, new_hi, size, left, N, k);
    std::swap(workspace.before, workspace.after);
    now = next;
    base = next_base;
    lo = new_lo;
    hi = new_hi;
    if (size < 2) continue;  // sample size 1 is never judged

    const double* p = now - base;
    const PlanRow& step = cursor.at(static_cast<int32_t>(size));
    // The plan's rule on the window of open counts: those up to
    // accepts_through() accept, those from rejects_from() on reject.
    const int64_t accept_hi = std::min(hi, step.accepts_through());
    double accepted = 0.0;
    for (int64_t d = lo; d <= accept_hi; ++d) {
      accepted += p[d];
      walk.accept_outgoing += p[d] * static_cast<double>(k - d);
    }
    const int64_t reject_lo = std::max(lo, step.rejects_from());
    double rejected = 0.0;
    for (int64_t d = reject_lo; d <= hi; ++d) rejected += p[d];
    if (walk.decide(accepted, rejected, size)) move_cap = std::numeric_limits<int64_t>::max();
    lo = std::max(lo, accept_hi + 1);
    hi = std::min(hi, reject_lo - 1);
    // States whose probability has run down to exactly 0 (it underflows
    // when a lot keeps a run going far past its likely decision) carry
    // nothing on; trimming them from the ends changes no result.
    while (lo <= hi && p[lo] == 0.0) ++lo;
    while (hi >= lo && p[hi] == 0.0) --hi;
    live = lo <= hi;
    if (live && shortcuts && size % 64 == 0 && cut(size)) live = false;
    if (live && settles && size % 32 == 0 && walk.settled(open_mass(), size, last, k, watch)) {
      live = false;
    }
  }

  return walk.finish(k, N, last, watch, live ? open_mass() : 0.0, cut_at, cut_mass);
}

std::vector<OcPoint> evaluate_oc(const SamplingPlan& plan, std::span<const int32_t> ks,
                                 unsigned threads, const EvaluationProgress& progress,
                                 int32_t beyond_n) {
  const std::size_t lots = ks.size();
  std::vector<OcPoint> points(lots);
  // Lots are handed out a block at a time from a shared counter: the cost
  // per lot varies with k, from microseconds to seconds for a lot near K1 or
  // K2 of the largest plans, so a fixed split would leave cores idle while
  // one thread works through the last costly block. A lot that takes the
  // shortcuts is a block of its own; the others are walked side by side
  // (evaluate_lot_group()), in blocks of up to kGroupLots neighbouring lots
  // and at least eight blocks a thread.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const bool grouped = plan.lot_size() <= kShortcutsAbove;
  const std::size_t block_lots =
      grouped ? std::clamp<std::size_t>(lots / (8 * std::size_t{threads}), 1, kGroupLots) : 1;
  const std::size_t blocks = (lots + block_lots - 1) / block_lots;
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(blocks, 1)));
  std::atomic<std::size_t> next_block{0};
  std::atomic<std::size_t> done{0};
  std::size_t reported = 0;  // what the calling thread last told
  // A lot that fails (its window outgrows the memory) ends every thread's
  // work; the first failure is thrown again on the calling thread, as if
  // every lot had been evaluated there.
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&](bool reports) {
    try {
      OcWorkspace workspace;
      LotGroupWorkspace group;
      for (std::size_t block = next_block++; block < blocks && !failed; block = next_block++) {
        const std::size_t first = block * block_lots;
        const std::size_t end = std::min(lots, first + block_lots);
        if (grouped) {
          evaluate_lot_group(plan, ks.subspan(first, end - first), beyond_n, group,
                             points.data() + first);
        } else {
          for (std::size_t i = first; i < end; ++i) {
            points[i] = evaluate_lot(plan, ks[i], workspace, kShortcutsAbove, beyond_n);
          }
        }
        done += end - first;
        // Only the calling thread reports, so the callback needs no lock.
        if (reports && progress) {
          reported = done.load();
          progress(reported, lots);
        }
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  if (threads <= 1) {
    work(true);
  } else {
    // std::thread with explicit joins: the libc++ of the web build has no
    // jthread.
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work, false);
    work(true);
    for (std::thread& thread : pool) thread.join();
  }
  if (failure) std::rethrow_exception(failure);
  // The last blocks may have been another thread's: the end is told all the
  // same.
  if (progress && reported < lots) progress(lots, lots);
  return points;
}

std::vector<OcPoint> evaluate_oc(const SamplingPlan& plan, unsigned threads) {
  std::vector<int32_t> ks(static_cast<std::size_t>(plan.lot_size()) + 1);
  for (std::size_t k = 0; k < ks.size(); ++k) ks[k] = static_cast<int32_t>(k);
  return evaluate_oc(plan, ks, threads);
}

const OcPoint& oc_point_at(std::span<const OcPoint> points, int32_t k) {
  const auto it = std::lower_bound(points.begin(), points.end(), k,
                                   [](const OcPoint& p, int32_t value) { return p.k < value; });
  return *it;
}

}  // namespace kestor
