// The plan search as an engineer would write it without the ledger: every
// ratio computed from scratch for its sample size and defect count, judged by
// the same rules, in the same order, as the engine's search judges its own.
#pragma once

#include <cstdint>

#include "bench/workload.h"
#include "engine/plan.h"
#include "engine/plan_types.h"

namespace kestor::bench {

/// How a ratio compares with the limits A and B.
struct Verdict {
  bool accepts;  ///< SPR <= B.
  bool rejects;  ///< SPR >= A.
  bool above;    ///< SPR > A: the defect loop ends.
};

/// Verdict of a ratio already rounded to a double.
inline Verdict verdict_of(double spr, const PlanParameters& p) {
  return {spr <= p.accept_limit, spr >= p.reject_limit, spr > p.reject_limit};
}

/// The search loop shared by the peers. `judge(n, d)` gives the verdict of the
/// ratio for d nonconforming items in a sample of n. The search ends when the
/// plan is complete, after `workload.last_sample_size`, or once `budget`
/// ratios have been judged (where the engine's capacity ran out).
template <typename Judge>
SearchTrace peer_search(const Workload& workload, long long budget, Judge& judge) {
  SearchTrace trace;
  for (int n = 2; n <= workload.last_sample_size; ++n) {
    if (trace.ratios == budget) break;
    SampleRecord r;
    r.n = static_cast<int16_t>(n);
    r.lan = judge(n, 0).accepts ? 0 : kNoAcceptance;
    r.srn = kNoRejection;
    r.maxlan = 0;
    r.minsrn = kNoRejection;
    r.judged = 1;
    ++trace.ratios;
    for (int d = 0; d < n && trace.ratios < budget; ++d) {
      const int count = d + 1;
      const Verdict v = judge(n, count);
      ++r.judged;
      ++trace.ratios;
      if (v.accepts) {
        r.lan = static_cast<int16_t>(count);
      } else if (v.rejects) {
        r.srn = static_cast<int16_t>(count);
      }
      if (r.lan > r.maxlan) r.maxlan = r.lan;
      if (r.srn < r.minsrn) r.minsrn = r.srn;
      if (v.above) break;
    }
    trace.samples.push_back(r);
    if (classic_plan_row(r.n, r.lan, r.maxlan, r.srn, r.minsrn).closes()) break;
  }
  return trace;
}

/// The zero-factor count of the ratio for (n, d) in closed form: the number
/// of factors of zero or less that the ledger's step-by-step moves enter above
/// the line minus those below it. With z(K) = max(0, n - d - (N - K)) +
/// max(0, d - K), it is z(K2) - z(K1): positive where only the K2 probability
/// is 0, negative where only the K1 one is.
inline int zero_count(const PlanParameters& p, int n, int d) {
  auto z = [&](int K) {
    const int beyond_conforming = n - d - (p.N - K);
    const int beyond_defective = d - K;
    return (beyond_conforming > 0 ? beyond_conforming : 0) +
           (beyond_defective > 0 ? beyond_defective : 0);
  };
  return z(p.K2) - z(p.K1);
}

/// True iff (n, d) lies in the support of both hypergeometric distributions.
inline bool in_both_supports(const PlanParameters& p, int n, int d) {
  return n <= p.N && d <= p.K1 && n - d <= p.N - p.K2;
}

}  // namespace kestor::bench
