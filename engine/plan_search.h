// The sequential plan search: for the sample sizes 2, 3, ... and, within each,
// the defect counts 0, 1, ..., the ratio of the hypergeometric probabilities
// under K2 and under K1, judged against the limits A and B until the first
// sample size at which every count either accepts or rejects.
#pragma once

#include <cstdint>

#include "engine/factor_ledger.h"
#include "engine/plan_types.h"

namespace kestor {

/// The largest sample size the search evaluates: the 16-bit range ends there.
inline constexpr int16_t kLastSampleSize = 32767;

/// What the search reports as it goes. The search owns the plan state; the
/// observer reads it (and the ledger's counters) when it is called.
class SearchObserver : public LedgerEvents {
 public:
  /// The ledger holds the ratio of sample size 1; the first sample size follows.
  virtual void search_started() = 0;
  /// A new sample size `n` has begun and its ratio for no nonconforming items
  /// has been judged. Returns false to end the search here.
  virtual bool sample_size_started(int16_t n) = 0;
  /// A ratio has been judged: `def` nonconforming items in the current sample.
  virtual void ratio_judged(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn,
                            int16_t hii, int16_t zpw) = 0;
  /// The defect loop of the current sample size has ended.
  virtual void sample_size_finished() = 0;

 protected:
  ~SearchObserver() = default;
};

class PlanSearch {
 public:
  /// REQUIRES: `params` corrected as the dialogue corrects them.
  PlanSearch(const PlanParameters& params, PlanState& state, FactorLedger& ledger,
             SearchObserver& observer);
  PlanSearch(const PlanSearch&) = delete;
  PlanSearch& operator=(const PlanSearch&) = delete;

  /// Runs the search from its start until the plan is complete, a capacity
  /// runs out or the observer halts it: kComplete, kExhausted, or kLotEnd
  /// for a halt and for sample size 32767 passed, the latter with
  /// state.aborted 1.
  DesignEnd run();

 private:
  /// Enters one factor; false iff the ledger ran out of capacity.
  bool enter(int value, int16_t sign);
  /// Evaluates the ledger into state.spr; false iff it ran out of capacity.
  bool evaluate();

  const PlanParameters& params_;
  PlanState& state_;
  FactorLedger& ledger_;
  SearchObserver& observer_;
};

}  // namespace kestor
