// The engine's own plan search over a workload, with an observer that records
// the acceptance and rejection numbers and one that does nothing, for timing.
#pragma once

#include <functional>

#include "bench/workload.h"
#include "engine/factor_ledger.h"
#include "engine/plan_search.h"

namespace kestor::bench {

/// Observes a search that is halted after `last_sample_size`, doing nothing
/// else: what remains of a run is the engine's arithmetic.
class HaltingObserver : public SearchObserver {
 public:
  explicit HaltingObserver(int16_t last_sample_size) : last_(last_sample_size) {}
  void search_started() override {}
  bool sample_size_started(int16_t n) override { return n <= last_; }
  void ratio_judged(int16_t, int16_t, double, int16_t, int16_t, int16_t, int16_t) override {}
  void sample_size_finished() override {}
  void factor_beyond_table(int16_t) override {}

 private:
  int16_t last_;
};

/// Called after every judged ratio with the ledger as it evaluated it.
using RatioVisitor = std::function<void(const FactorLedger& ledger, double spr)>;

/// Runs the engine's search over `workload`, recording each sample size.
/// `visit`, when given, sees every judged ratio.
SearchTrace trace_engine(const Workload& workload, DesignEnd* end = nullptr,
                         const RatioVisitor& visit = {});

/// Runs the search once with a HaltingObserver; returns how it ended.
DesignEnd run_engine(const Workload& workload, FactorLedger& ledger, PlanState& state);

}  // namespace kestor::bench
