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
// K2 comes within a few sample sizes.
#include "engine/oc_curve.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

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
  return point;
}

OcPoint evaluate_lot(const SamplingPlan& plan, int32_t k, OcWorkspace& workspace) {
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

  double accept = 0.0;
  double reject = 0.0;
  double accept_items = 0.0;     // E[n on acceptance]
  double reject_items = 0.0;     // E[n on rejection]
  double accept_outgoing = 0.0;  // E[k - d on acceptance]

  PlanCursor cursor(plan);
  for (int64_t n = 0; n < last && live; ++n) {
    // Draw item n + 1 out of the `left` items, of which k - d are
    // nonconforming. Counts the lot cannot produce (more than k nonconforming
    // or more than N - k conforming drawn) have probability 0 and are left out.
    const int64_t left = N - n;
    const int64_t size = n + 1;
    const int64_t new_lo = std::max(lo, size - (N - k));
    const int64_t new_hi = std::min<int64_t>(hi + 1, k);
    now[lo - 1 - base] = 0.0;
    now[hi + 1 - base] = 0.0;
    next = room(workspace.after, new_hi - new_lo + 1);
    const int64_t next_base = new_lo - 1;
    const double inverse = 1.0 / static_cast<double>(left);
    // From (n, d) a conforming item is drawn with probability
    // (left - (k - d)) / left, from (n, d - 1) a nonconforming one with
    // (k - d + 1) / left.
    const double* from = now - base;
    double* to = next - next_base;
    for (int64_t d = new_lo; d <= new_hi; ++d) {
      to[d] = from[d] * (static_cast<double>(left - k + d) * inverse) +
              from[d - 1] * (static_cast<double>(k - d + 1) * inverse);
    }
    // A certain draw (all that is left nonconforming, or all conforming)
    // carries its state's probability on unchanged, exactly: it can only be
    // the draw into d = k or into d = size - (N - k), the interval's ends.
    auto exact = [&](int64_t d) {
      const int64_t conforming = left - k + d;
      const int64_t nonconforming = k - d + 1;
      const double stay = conforming == left ? 1.0 : static_cast<double>(conforming) * inverse;
      const double move =
          nonconforming == left ? 1.0 : static_cast<double>(nonconforming) * inverse;
      to[d] = from[d] * stay + from[d - 1] * move;
    };
    if (k <= new_hi && k >= new_lo) exact(k);
    if (size - (N - k) >= new_lo && size - (N - k) <= new_hi) exact(size - (N - k));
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
      accept_outgoing += p[d] * static_cast<double>(k - d);
    }
    const int64_t reject_lo = std::max(lo, step.rejects_from());
    double rejected = 0.0;
    for (int64_t d = reject_lo; d <= hi; ++d) rejected += p[d];
    accept += accepted;
    reject += rejected;
    accept_items += accepted * static_cast<double>(size);
    reject_items += rejected * static_cast<double>(size);
    lo = std::max(lo, accept_hi + 1);
    hi = std::min(hi, reject_lo - 1);
    // States whose probability has run down to exactly 0 (it underflows
    // when a lot keeps a run going far past its likely decision) carry
    // nothing on; trimming them from the ends changes no result.
    while (lo <= hi && p[lo] == 0.0) ++lo;
    while (hi >= lo && p[hi] == 0.0) --hi;
    live = lo <= hi;
  }

  double undecided = 0.0;
  if (live) {
    const double* p = now - base;
    for (int64_t d = lo; d <= hi; ++d) undecided += p[d];
  }
  LotOutcome outcome;
  outcome.k = k;
  outcome.accept = accept;
  outcome.reject = reject;
  outcome.undecided = undecided;
  outcome.decided_items = accept_items + reject_items;
  outcome.accept_items = accept_items;
  outcome.accept_outgoing = accept_outgoing;
  return oc_point(outcome, N, last);
}

std::vector<OcPoint> evaluate_oc(const SamplingPlan& plan, std::span<const int32_t> ks,
                                 unsigned threads, const EvaluationProgress& progress) {
  const std::size_t lots = ks.size();
  std::vector<OcPoint> points(lots);
  // Lots are handed out in blocks from a shared counter: the cost per lot
  // varies with k, so a fixed split would leave cores idle. The blocks are
  // small, as one lot near K1 or K2 of a large plan takes milliseconds.
  constexpr std::size_t kBlock = 8;
  const std::size_t blocks = (lots + kBlock - 1) / kBlock;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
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
      for (std::size_t block = next_block++; block < blocks && !failed; block = next_block++) {
        const std::size_t end = std::min(lots, (block + 1) * kBlock);
        for (std::size_t i = block * kBlock; i < end; ++i) {
          points[i] = evaluate_lot(plan, ks[i], workspace);
        }
        done += end - block * kBlock;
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
