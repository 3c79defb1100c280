// The tests' independent reference for a plan's figures at one lot: the
// recursion over every state (n, d), 0 <= d <= n, in exact rationals (GMP),
// each count judged as an inspector reads the plan.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan.h"

namespace kestor::testing {

/// The exact figures of a plan at a lot of k nonconforming items.
struct ExactOc {
  mpq_class accept, reject, undecided;
  mpq_class items_accepted, items_rejected;  ///< E[n on acceptance], E[n on rejection]
  mpq_class outgoing;                        ///< E[k - d on acceptance]
  mpq_class asn;
  /// decided_at[n]: P(accept or reject at sample size n), for n = 0..last.
  std::vector<mpq_class> decided_at;
};

inline ExactOc exact_oc(const SamplingPlan& plan, int k) {
  const int N = plan.lot_size();
  const int last = plan.last_sample_size();
  std::vector<mpq_class> open(1, mpq_class(1));
  ExactOc r;
  r.decided_at.assign(static_cast<std::size_t>(last) + 1, mpq_class(0));
  for (int n = 0; n < last; ++n) {
    std::vector<mpq_class> next(n + 2);
    for (int d = 0; d <= n; ++d) {
      if (open[d] == 0) continue;
      mpq_class bad(k - d, N - n), good(N - n - (k - d), N - n);
      bad.canonicalize();
      good.canonicalize();
      if (k - d > 0) next[d + 1] += open[d] * bad;
      if (N - n - (k - d) > 0) next[d] += open[d] * good;
    }
    const int size = n + 1;
    if (size >= 2) {
      const PlanRow step = plan.row(size);
      for (int d = 0; d <= size; ++d) {
        if (step.acceptance && d <= *step.acceptance) {
          r.accept += next[d];
          r.items_accepted += next[d] * size;
          r.outgoing += next[d] * (k - d);
          r.decided_at[size] += next[d];
          next[d] = 0;
        } else if (step.rejection && d >= *step.rejection) {
          r.reject += next[d];
          r.items_rejected += next[d] * size;
          r.decided_at[size] += next[d];
          next[d] = 0;
        }
      }
    }
    open = std::move(next);
  }
  for (const mpq_class& m : open) r.undecided += m;
  r.asn = r.items_accepted + r.items_rejected + r.undecided * last;
  return r;
}

/// The largest value of `field` over `points` and the first k within 1e-10
/// of it, worked out on its own from every point, for the checks of the
/// largest ASN and AOQL that the evaluation finds by refining a grid.
inline std::pair<double, int32_t> brute_largest(const std::vector<OcPoint>& points,
                                                double OcPoint::*field) {
  double largest = 0.0;
  for (const OcPoint& point : points) largest = std::max(largest, point.*field);
  for (const OcPoint& point : points) {
    if (point.*field >= largest * (1 - 1e-10)) return {largest, point.k};
  }
  return {largest, 0};
}

}  // namespace kestor::testing
