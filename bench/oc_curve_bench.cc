// Wall time of the whole evaluation: every lot k = 0..N of N = 32767.
//
//   BM_DesignAndEvaluate  what kestor-oc does between reading its arguments
//                         and writing its summary: the plan search, then all
//                         32768 lots, for plans the engine designs.
//   BM_EvaluateLongPlan   the evaluation alone for a plan far longer than the
//                         engine reaches at this lot size (with N - K1 of
//                         10009 or more its ratio arithmetic runs out of
//                         capacity by sample size 80): the sequential test of
//                         K1 = 100 against K2 = 300 worked out in double
//                         logarithms, which closes only at sample size 19745.
// The argument is the thread count; 0 means one per core.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/classic_design.h"
#include "engine/oc_curve.h"
#include "tests/support/test_support.h"

namespace kestor {
namespace {

using testing::plan_parameters;

/// log C(n, k)
double log_choose(int n, int k) {
  return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

/// The sequential ratio test of H(1) against H(2) with hypergeometric ratios
/// in floating point, sample size by sample size until the numbers meet.
SamplingPlan long_plan(const PlanParameters& p) {
  SamplingPlan plan(p.N);
  const double log_a = std::log(p.reject_limit);
  const double log_b = std::log(p.accept_limit);
  for (int n = 2; n <= p.N; ++n) {
    PlanRow step;
    for (int d = 0; d <= n; ++d) {
      const bool under_k1 = d <= p.K1 && n - d <= p.N - p.K1;
      const bool under_k2 = d <= p.K2 && n - d <= p.N - p.K2;
      double log_ratio = INFINITY;  // impossible under K1
      if (under_k1) {
        log_ratio = under_k2 ? log_choose(p.K2, d) + log_choose(p.N - p.K2, n - d) -
                                   log_choose(p.K1, d) - log_choose(p.N - p.K1, n - d)
                             : -INFINITY;
      }
      if (log_ratio <= log_b) {
        step.acceptance = d;
      } else if (log_ratio >= log_a) {
        step.rejection = d;
        break;
      }
    }
    plan.append(step);
    if (step.closes()) break;
  }
  return plan;
}

void BM_DesignAndEvaluate(benchmark::State& state, int K1, int K2) {
  const PlanParameters p = plan_parameters(32767, K1, K2, 0.95, 0.90);
  const unsigned threads = static_cast<unsigned>(state.range(0));
  int last = 0;
  for (auto _ : state) {
    const PlanDesign design = design_classic_plan(p);
    last = design.plan.last_sample_size();
    benchmark::DoNotOptimize(evaluate_oc(design.plan, threads).data());
  }
  state.counters["last_sample_size"] = last;
}
// K1 = 100 against K2 = 300: the ledger's factor slots run out before sample
// size 2, so the plan judges no sample size and every lot stays undecided.
BENCHMARK_CAPTURE(BM_DesignAndEvaluate, k1_100_k2_300, 100, 300)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The longest plan the engine designs for this lot over every K1 with K2 at
// K1 + 1, + 2, + 5, + 20 and at 2, 3, 5 and 10 times K1: 56 sample sizes.
BENCHMARK_CAPTURE(BM_DesignAndEvaluate, k1_28275_k2_28276, 28275, 28276)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_EvaluateLongPlan(benchmark::State& state) {
  const SamplingPlan plan = long_plan(plan_parameters(32767, 100, 300, 0.95, 0.90));
  const unsigned threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(evaluate_oc(plan, threads).data());
  state.counters["last_sample_size"] = plan.last_sample_size();
}
BENCHMARK(BM_EvaluateLongPlan)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kestor

BENCHMARK_MAIN();
