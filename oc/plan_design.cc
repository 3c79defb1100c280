// Plan capture over the plan search.
#include "oc/plan_design.h"

#include "engine/plan_search.h"

namespace kestor {

namespace {

/// Records each finished sample size's numbers; halts the search before a
/// sample size beyond the lot, from which no item could be drawn.
class PlanRecorder final : public SearchObserver {
 public:
  PlanRecorder(const PlanState& state, SamplingPlan& plan) : state_(state), plan_(plan) {}

  void search_started() override {}
  bool sample_size_started(int16_t n) override { return n <= plan_.lot_size; }
  void ratio_judged(int16_t, int16_t, double, int16_t, int16_t, int16_t, int16_t) override {}
  void sample_size_finished() override {
    // The plan report's reading of the state: lan tells whether there is an
    // acceptance number and maxlan gives it; srn and minsrn likewise.
    PlanStep step;
    if (state_.lan >= 0) step.acceptance = state_.maxlan;
    if (state_.srn != kNoRejection) step.rejection = state_.minsrn;
    plan_.steps.push_back(step);
  }
  void factor_beyond_table(int16_t) override {}

 private:
  const PlanState& state_;
  SamplingPlan& plan_;
};

}  // namespace

bool SamplingPlan::complete() const {
  if (steps.empty()) return false;
  const PlanStep& last = steps.back();
  return last.acceptance >= 0 && last.rejection != kNoRejection &&
         last.rejection - last.acceptance == 1;
}

PlanDesign design_plan(const PlanParameters& params) {
  PlanDesign design;
  design.plan.lot_size = params.N;
  PlanState state;
  PlanRecorder recorder(state, design.plan);
  FactorLedger ledger(&recorder);
  PlanSearch search(params, state, ledger, recorder);
  switch (search.run()) {
    case SearchEnd::kComplete:
      design.end = DesignEnd::kComplete;
      break;
    case SearchEnd::kExhausted:
      design.end = DesignEnd::kExhausted;
      design.exhausted = ledger.exhausted();
      design.abort_sample_size = state.n;
      break;
    case SearchEnd::kHalted:           // sample size N + 1 refused
    case SearchEnd::kSampleSizeLimit:  // N = 32767 passed
      design.end = DesignEnd::kLotEnd;
      break;
  }
  design.nfac = ledger.nfac();
  design.dfac = ledger.dfac();
  return design;
}

}  // namespace kestor
