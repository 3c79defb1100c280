// The forward recursion over the undecided states.
#include "engine/oc_curve.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace kestor {

OcPoint evaluate_lot(const SamplingPlan& plan, int k, OcWorkspace& workspace) {
  const int N = plan.lot_size();
  const int last = plan.last_sample_size();
  // Index d + 1 holds count d, so that count -1 is a slot too.
  const std::size_t slots = static_cast<std::size_t>(last) + 3;
  if (workspace.before.size() < slots) workspace.before.resize(slots);
  if (workspace.after.size() < slots) workspace.after.resize(slots);
  if (workspace.inverse_lot_size != N ||
      workspace.inverse.size() < static_cast<std::size_t>(last)) {
    workspace.inverse.resize(static_cast<std::size_t>(last));
    for (int n = 0; n < last; ++n) workspace.inverse[n] = 1.0 / static_cast<double>(N - n);
    workspace.inverse_lot_size = N;
  }
  double* now = workspace.before.data() + 1;
  double* next = workspace.after.data() + 1;
  // now[d] for d in [lo, hi]: probability of having drawn n items, d of them
  // nonconforming, without a decision. The undecided counts of a sample size
  // lie strictly between its two numbers, so they always form one interval.
  now[0] = 1.0;
  int lo = 0;
  int hi = 0;
  bool live = true;

  double accept = 0.0;
  double reject = 0.0;
  double accept_items = 0.0;     // E[n on acceptance]
  double reject_items = 0.0;     // E[n on rejection]
  double accept_outgoing = 0.0;  // E[k - d on acceptance]

  PlanCursor cursor(plan);
  for (int n = 0; n < last && live; ++n) {
    // Draw item n + 1 out of the `left` items, of which k - d are
    // nonconforming. Counts the lot cannot produce (more than k nonconforming
    // or more than N - k conforming drawn) have probability 0 and are left out.
    const int left = N - n;
    const int size = n + 1;
    const int new_lo = std::max(lo, size - (N - k));
    const int new_hi = std::min(hi + 1, k);
    now[lo - 1] = 0.0;
    now[hi + 1] = 0.0;
    const double inverse = workspace.inverse[static_cast<std::size_t>(n)];
    // From (n, d) a conforming item is drawn with probability
    // (left - (k - d)) / left, from (n, d - 1) a nonconforming one with
    // (k - d + 1) / left.
    for (int d = new_lo; d <= new_hi; ++d) {
      next[d] = now[d] * (static_cast<double>(left - k + d) * inverse) +
                now[d - 1] * (static_cast<double>(k - d + 1) * inverse);
    }
    // A certain draw (all that is left nonconforming, or all conforming)
    // carries its state's probability on unchanged, exactly: it can only be
    // the draw into d = k or into d = size - (N - k), the interval's ends.
    auto exact = [&](int d) {
      const int conforming = left - k + d;
      const int nonconforming = k - d + 1;
      const double stay = conforming == left ? 1.0 : conforming * inverse;
      const double move = nonconforming == left ? 1.0 : nonconforming * inverse;
      next[d] = now[d] * stay + now[d - 1] * move;
    };
    if (k <= new_hi && k >= new_lo) exact(k);
    if (size - (N - k) >= new_lo && size - (N - k) <= new_hi) exact(size - (N - k));
    std::swap(now, next);
    lo = new_lo;
    hi = new_hi;
    if (size < 2) continue;  // sample size 1 is never judged

    const PlanRow& step = cursor.at(size);
    const int acceptance = step.acceptance.value_or(-1);
    const int rejection = step.rejection.value_or(size + 1);
    const int accept_hi = std::min(hi, acceptance);
    double accepted = 0.0;
    for (int d = lo; d <= accept_hi; ++d) {
      accepted += now[d];
      accept_outgoing += now[d] * static_cast<double>(k - d);
    }
    const int reject_lo = std::max({lo, rejection, acceptance + 1});
    double rejected = 0.0;
    for (int d = reject_lo; d <= hi; ++d) rejected += now[d];
    accept += accepted;
    reject += rejected;
    accept_items += accepted * size;
    reject_items += rejected * size;
    lo = std::max(lo, acceptance + 1);
    hi = std::min(hi, rejection - 1);
    // States whose probability has run down to exactly 0 (it underflows
    // when a lot keeps a run going far past its likely decision) carry
    // nothing on; trimming them from the ends changes no result.
    while (lo <= hi && now[lo] == 0.0) ++lo;
    while (hi >= lo && now[hi] == 0.0) --hi;
    live = lo <= hi;
  }

  double undecided = 0.0;
  if (live) {
    for (int d = lo; d <= hi; ++d) undecided += now[d];
  }
  OcPoint point;
  point.p_accept = accept;
  point.p_reject = reject;
  point.p_undecided = undecided;
  point.asn = accept_items + reject_items + undecided * last;
  point.aoq = accept_outgoing / N;
  point.ati = accept_items + (reject + undecided) * N;
  return point;
}

std::vector<OcPoint> evaluate_oc(const SamplingPlan& plan, unsigned threads) {
  const int lots = plan.lot_size() + 1;
  std::vector<OcPoint> points(static_cast<std::size_t>(lots));
  // Lots are handed out in blocks from a shared counter: the cost per lot
  // varies with k, so a fixed split would leave cores idle.
  constexpr int kBlock = 64;
  const int blocks = (lots + kBlock - 1) / kBlock;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, static_cast<unsigned>(blocks));
  std::atomic<int> next_block{0};
  auto work = [&] {
    OcWorkspace workspace;
    for (int block = next_block++; block < blocks; block = next_block++) {
      const int end = std::min(lots, (block + 1) * kBlock);
      for (int k = block * kBlock; k < end; ++k) {
        points[static_cast<std::size_t>(k)] = evaluate_lot(plan, k, workspace);
      }
    }
  };
  if (threads <= 1) {
    work();
    return points;
  }
  std::vector<std::jthread> pool;
  pool.reserve(threads - 1);
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (std::jthread& thread : pool) thread.join();
  return points;
}

}  // namespace kestor
