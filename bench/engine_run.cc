// The engine's search, traced and untraced.
#include "bench/engine_run.h"

namespace kestor::bench {

namespace {

// Runs the engine's plan search over a workload in two ways: one gathers a SearchTrace from the
// callbacks, the other attaches only a halting observer. The tracing observer refers to the same
// PlanState and FactorLedger that the search changes, so those must outlive it. Callbacks fill one
// open record at a time, and closing it appends it to the trace.
class TracingObserver final : public SearchObserver {
 public:
  TracingObserver(const Workload& workload, const PlanState& state, const FactorLedger& ledger,
                  const RatioVisitor& visit)
      : last_(workload.last_sample_size), state_(state), ledger_(ledger), visit_(visit) {}

  void search_started() override {}
  bool sample_size_started(int16_t n) override {
    // Refusing before open_ is set leaves no record of n. With last_ at 32767 no int16_t can
    // exceed it, so this never halts the run.
    if (n > last_) return false;
    open_ = true;
    current_ = SampleRecord{};
    current_.n = n;
    return true;
  }
  void ratio_judged(int16_t, int16_t, double spr, int16_t lan, int16_t srn, int16_t,
                    int16_t) override {
    current_.lan = lan;
    current_.srn = srn;
    ++current_.judged;
    ++trace.ratios;
    if (visit_) visit_(ledger_, spr);
  }
  void sample_size_finished() override { close(); }
  void factor_beyond_table(int16_t) override {}

  /// Records a sample size that a capacity abort ended before it finished.
  void close() {
    if (!open_) return;
    current_.maxlan = state_.maxlan;
    current_.minsrn = state_.minsrn;
    trace.samples.push_back(current_);
    open_ = false;
  }

  SearchTrace trace;

 private:
  int16_t last_;
  const PlanState& state_;
  const FactorLedger& ledger_;
  const RatioVisitor& visit_;
  SampleRecord current_;
  bool open_ = false;
};

}  // namespace

SearchTrace trace_engine(const Workload& workload, DesignEnd* end, const RatioVisitor& visit) {
  PlanState state;
  FactorLedger ledger;
  TracingObserver observer(workload, state, ledger, visit);
  PlanSearch search(workload.params, state, ledger, observer);
  const DesignEnd how = search.run();
  // Picks up a record that sample_size_finished() did not close. After a normal finish open_ is
  // false, so nothing is added twice.
  observer.close();
  if (end != nullptr) *end = how;
  return observer.trace;
}

DesignEnd run_engine(const Workload& workload, FactorLedger& ledger, PlanState& state) {
  state = PlanState{};
  HaltingObserver observer(workload.last_sample_size);
  PlanSearch search(workload.params, state, ledger, observer);
  return search.run();
}

}  // namespace kestor::bench
