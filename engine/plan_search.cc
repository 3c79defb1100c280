// The plan search. The ratio is never computed from scratch: the ledger moves
// from one (n, d) to the next by a few integer factors,
//   h(0; m + 1, K) / h(0; m, K)     = (N - K - m) / (N - m),
//   h(d + 1; n, K) / h(d; n, K)     = (K - d)(n - d) / ((d + 1)(N - K - n + d + 1)),
// where the factors common to K1 and K2 cancel and are not entered. Every
// factor expression is evaluated in 16-bit arithmetic.
#include "engine/plan_search.h"

#include "engine/plan.h"

namespace kestor {

PlanSearch::PlanSearch(const PlanParameters& params, PlanState& state, FactorLedger& ledger,
                       SearchObserver& observer)
    : params_(params), state_(state), ledger_(ledger), observer_(observer) {}

bool PlanSearch::enter(int value, int16_t sign) {
  return ledger_.factor(static_cast<int16_t>(value), sign) != FactorLedger::kExhausted;
}

bool PlanSearch::evaluate() {
  const double value = ledger_.ratio();
  if (ledger_.exhausted() != Exhausted::kNone) return false;
  state_.spr = value;
  return true;
}

DesignEnd PlanSearch::run() {
  const int N = params_.N;
  const int K1 = params_.K1;
  const int K2 = params_.K2;
  const double A = params_.reject_limit;
  const double B = params_.accept_limit;
  PlanState& s = state_;

  ledger_.reset();
  s.n = 1;
  if (!enter(N - K2, +1) || !enter(N - K1, -1)) {
    s.aborted = 1;
    return DesignEnd::kExhausted;
  }
  s.aborted = 0;
  observer_.search_started();

  for (;;) {
    if (s.n == kLastSampleSize) {
      s.aborted = 1;
      return DesignEnd::kLotEnd;
    }
    const int m = s.n;
    if (!enter(N - K2 - m, +1) || !enter(N - K1 - m, -1) || !evaluate()) {
      s.aborted = 1;
      return DesignEnd::kExhausted;
    }
    s.maxlan = 0;
    s.minsrn = kNoRejection;
    s.lan = kNoAcceptance;
    s.srn = kNoRejection;
    // The ratio for no nonconforming items is compared with B only.
    if (s.spr <= B) s.lan = 0;
    s.n = static_cast<int16_t>(m + 1);
    if (!observer_.sample_size_started(s.n)) return DesignEnd::kLotEnd;
    const int n = s.n;
    observer_.ratio_judged(0, s.n, s.spr, s.lan, s.srn, ledger_.hii(), ledger_.zpw());
    ledger_.snapshot();

    for (s.d = 0; s.d < n; s.d = static_cast<int16_t>(s.d + 1)) {
      const int d = s.d;
      if (!enter(K2 - d, +1) || !enter(N - K1 - n + d + 1, +1) || !enter(K1 - d, -1) ||
          !enter(N - K2 - n + d + 1, -1) || !evaluate()) {
        s.aborted = 1;
        return DesignEnd::kExhausted;
      }
      const int16_t count = static_cast<int16_t>(d + 1);
      if (s.spr <= B) {
        s.lan = count;
      } else if (s.spr >= A) {
        s.srn = count;
      }
      if (s.lan > s.maxlan) s.maxlan = s.lan;
      if (s.srn < s.minsrn) s.minsrn = s.srn;
      observer_.ratio_judged(count, s.n, s.spr, s.lan, s.srn, ledger_.hii(), ledger_.zpw());
      if (s.spr > A) break;
    }

    observer_.sample_size_finished();
    if (classic_plan_row(s.n, s.lan, s.maxlan, s.srn, s.minsrn).closes()) {
      return DesignEnd::kComplete;
    }
    ledger_.restore();
  }
}

}  // namespace kestor
