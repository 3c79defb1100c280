// The walk of a group of lots: evaluate_lot()'s walk without the shortcuts,
// over the union lo..hi of the group's windows. The probabilities sit count
// by count, kGroupLots slots to a count, slot i of a count the i-th lot still
// walking; the buffer's first count is lo - 1, and a zero sits at counts
// lo - 1 and hi + 1, as in evaluate_lot().
//
// Why each lot gets its own bits. A lot's own walk holds the counts of its
// window, those it can produce that are still open and not trimmed as 0 at
// the window's ends; every other count holds 0 for it here. A draw gives
// count d from counts d and d - 1: within the lot's window from the values
// its own walk reads, by the same products in the same order (the counts'
// factors are differences of whole numbers below 2^53, exact whichever way
// they are formed), and elsewhere 0 (times a finite factor). The two draws
// that evaluate_lot() takes exactly, into d = k and d = n - (N - k), are
// taken exactly here too wherever they fall in the union: outside the lot's
// window both counts they read hold 0. The sums of accepted and rejected
// probability, and the open probability, add the lot's terms in rising d
// with zeros before and after them, which change no sum. A zero may come
// out as -0, which adds and compares as 0.
#include "engine/lot_group.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/draw_step.h"
#include "engine/lot_walk.h"

namespace kestor {

void evaluate_lot_group(const SamplingPlan& plan, std::span<const int32_t> ks, int32_t beyond_n,
                        LotGroupWorkspace& workspace, OcPoint* points) {
  constexpr std::size_t S = kGroupLots;
  const int64_t N = plan.lot_size();
  const int32_t last = plan.last_sample_size();
  const int64_t watch = beyond_n > 0 && beyond_n < last ? beyond_n : -1;
  const bool settles = plan.complete();

  // The lots still walking, slot by slot: k (also as a double, exact), where
  // its point goes, and its sums.
  std::size_t active = ks.size();
  std::array<int64_t, S> k{};
  std::array<double, S> kd{};
  std::array<std::size_t, S> slot{};
  std::array<LotWalk, S> walk{};
  for (std::size_t i = 0; i < active; ++i) {
    k[i] = ks[i];
    kd[i] = static_cast<double>(ks[i]);
    slot[i] = i;
  }
  int64_t k_min = 0, k_max = 0;
  auto bounds = [&] {
    k_min = std::numeric_limits<int64_t>::max();
    k_max = std::numeric_limits<int64_t>::min();
    for (std::size_t i = 0; i < active; ++i) {
      k_min = std::min(k_min, k[i]);
      k_max = std::max(k_max, k[i]);
    }
  };
  bounds();

  auto room = [](std::vector<double>& buffer, int64_t counts) {
    const std::size_t slots = static_cast<std::size_t>(counts + 2) * S;
    if (buffer.size() < slots) buffer.resize(std::max(slots, 2 * buffer.size()));
    return buffer.data();
  };
  // Count d of the buffer whose first count is `base`.
  double* now = room(workspace.before, 1);
  int64_t lo = 0, hi = 0, base = -1;
  auto at = [&](double* buffer, int64_t first, int64_t d) { return buffer + (d - first) * S; };
  std::fill(now, now + 3 * S, 0.0);
  std::fill(at(now, base, 0), at(now, base, 0) + S, 1.0);

  // The open probability of the lot in slot i, as evaluate_lot() sums it.
  auto open_mass = [&](std::size_t i) {
    double mass = 0.0;
    for (int64_t d = lo; d <= hi; ++d) mass += at(now, base, d)[i];
    return mass;
  };
  // The lot in slot i has ended with `undecided` probability open: its
  // point is written, and the last lot still walking takes its slot.
  auto finish = [&](std::size_t i, double undecided) {
    points[slot[i]] = walk[i].finish(static_cast<int32_t>(k[i]), N, last, watch, undecided);
    const std::size_t j = --active;
    if (i == j) return;
    k[i] = k[j];
    kd[i] = kd[j];
    slot[i] = slot[j];
    walk[i] = walk[j];
    for (int64_t d = lo; d <= hi; ++d) at(now, base, d)[i] = at(now, base, d)[j];
  };

  PlanCursor cursor(plan);
  std::array<double, S> accepted{}, rejected{};
  for (int64_t n = 0; n < last && active > 0;) {
    if (n == watch) {
      for (std::size_t i = 0; i < active; ++i) walk[i].beyond = open_mass(i);
    }
    // Draw item n + 1 out of the `left` items, as evaluate_lot() does, over
    // the counts some lot of the group can produce.
    const int64_t left = N - n;
    const int64_t size = n + 1;
    n = size;
    const int64_t new_lo = std::max(lo, size - (N - k_min));
    const int64_t new_hi = std::min(hi + 1, k_max);
    double* below = at(now, base, lo - 1);
    double* above = at(now, base, hi + 1);
    for (std::size_t i = 0; i < active; ++i) below[i] = above[i] = 0.0;
    double* next = room(workspace.after, new_hi - new_lo + 1);
    const int64_t next_base = new_lo - 1;
    const double inverse = 1.0 / static_cast<double>(left);
    for (int64_t d = new_lo; d <= new_hi; ++d) {
      const double* stay = at(now, base, d);
      const double* move = stay - S;
      double* to = at(next, next_base, d);
      // left - k + d and k - d + 1, exact as doubles.
      const double up = static_cast<double>(left + d);
      const double down = static_cast<double>(d - 1);
      for (std::size_t i = 0; i < active; ++i) {
        to[i] = stay[i] * ((up - kd[i]) * inverse) + move[i] * ((kd[i] - down) * inverse);
      }
    }
    // The certain draws, as draw_next_item() takes them, where some lot's
    // k or n - (N - k) lies among the counts drawn.
    for (std::size_t i = 0; i < active && (k_min <= new_hi || size - (N - k_max) >= new_lo); ++i) {
      auto exact = [&](int64_t d) {
        at(next, next_base, d)[i] =
            certain_draw(at(now, base, d)[i], at(now, base, d - 1)[i], d, left, k[i], inverse);
      };
      if (k[i] <= new_hi && k[i] >= new_lo) exact(k[i]);
      const int64_t all_conforming = size - (N - k[i]);
      if (all_conforming >= new_lo && all_conforming <= new_hi) exact(all_conforming);
    }
    std::swap(workspace.before, workspace.after);
    now = next;
    base = next_base;
    lo = new_lo;
    hi = new_hi;
    if (size < 2) continue;  // sample size 1 is never judged

    const PlanRow& step = cursor.at(static_cast<int32_t>(size));
    const int64_t accept_hi = std::min(hi, step.accepts_through());
    for (std::size_t i = 0; i < active; ++i) accepted[i] = rejected[i] = 0.0;
    for (int64_t d = lo; d <= accept_hi; ++d) {
      const double* p = at(now, base, d);
      const double count = static_cast<double>(d);
      for (std::size_t i = 0; i < active; ++i) {
        accepted[i] += p[i];
        walk[i].accept_outgoing += p[i] * (kd[i] - count);
      }
    }
    const int64_t reject_lo = std::max(lo, step.rejects_from());
    for (int64_t d = reject_lo; d <= hi; ++d) {
      const double* p = at(now, base, d);
      for (std::size_t i = 0; i < active; ++i) rejected[i] += p[i];
    }
    for (std::size_t i = 0; i < active; ++i) walk[i].decide(accepted[i], rejected[i], size);
    lo = std::max(lo, accept_hi + 1);
    hi = std::min(hi, reject_lo - 1);
    // Now and then, a lot whose open counts all hold 0 ends, as one that
    // settles does; the others walk on. Until then such a lot walks on with
    // nothing open, which adds 0 to each of its sums and changes none of
    // its figures: its open probability and what it would carry past the
    // watched sample size are 0, as when it ends at once.
    bool ended = false;
    if (size % 32 == 0) {
      std::array<bool, S> live{};
      for (int64_t d = lo; d <= hi; ++d) {
        const double* p = at(now, base, d);
        for (std::size_t i = 0; i < active; ++i) live[i] = live[i] | (p[i] != 0.0);
      }
      for (std::size_t i = 0; i < active;) {
        if (!live[i] || (settles && walk[i].settled(open_mass(i), size, last, k[i], watch))) {
          finish(i, 0.0);
          live[i] = live[active];
          ended = true;
        } else {
          ++i;
        }
      }
    }
    if (ended) bounds();
    // Counts that hold 0 for every lot at the union's ends leave it.
    auto empty = [&](int64_t d) {
      const double* p = at(now, base, d);
      for (std::size_t i = 0; i < active; ++i) {
        if (p[i] != 0.0) return false;
      }
      return true;
    };
    while (lo <= hi && empty(lo)) ++lo;
    while (hi >= lo && empty(hi)) --hi;
    // Nothing open for any lot: each ends.
    if (lo > hi) {
      while (active > 0) finish(active - 1, 0.0);
    }
  }
  // The lots still walking at the plan's last sample size.
  while (active > 0) finish(active - 1, open_mass(active - 1));
}

}  // namespace kestor
