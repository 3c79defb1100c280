// Plan capture over the classic plan search.
#include "engine/classic_design.h"

#include "engine/plan_search.h"

namespace kestor {

namespace {

/// Records each finished sample size's numbers; halts the search before a
/// sample size beyond the lot, from which no item could be drawn.
class PlanRecorder final : public SearchObserver {
 public:
  PlanRecorder(const PlanState& state, SamplingPlan& plan) : state_(state), plan_(plan) {}

  void search_started() override {}
  bool sample_size_started(int16_t n) override { return n <= plan_.lot_size(); }
  void ratio_judged(int16_t, int16_t, double, int16_t, int16_t, int16_t, int16_t) override {}
  void sample_size_finished() override {
    const PlanState& s = state_;
    plan_.append(classic_plan_row(s.n, s.lan, s.maxlan, s.srn, s.minsrn));
  }
  void factor_beyond_table(int16_t) override {}

 private:
  const PlanState& state_;
  SamplingPlan& plan_;
};

}  // namespace

PlanDesign design_classic_plan(const PlanParameters& params) {
  PlanDesign design;
  design.plan = SamplingPlan(params.N);
  PlanState state;
  PlanRecorder recorder(state, design.plan);
  FactorLedger ledger(&recorder);
  PlanSearch search(params, state, ledger, recorder);
  // The recorder's refusal of sample size N + 1, like sample size 32767
  // passed when N is 32767, ends the search at the lot's end.
  design.end = search.run();
  if (design.end == DesignEnd::kExhausted) {
    design.exhausted = ledger.exhausted();
    design.abort_sample_size = state.n;
  }
  design.nfac = ledger.nfac();
  design.dfac = ledger.dfac();
  return design;
}

}  // namespace kestor
