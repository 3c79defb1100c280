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
//
// And one lot of N = 2^31 - 1 walked both ways, side by side: draw by draw
// as every lot of at most 2^20 items is (plain_ms), and with the shortcuts of
// the larger lots, runs of equal numbers in one move and the stop below
// 1e-300 undecided (shortcuts_ms, the benchmark's own time, the mean of as
// many walks as fit in 50 ms); `speedup` is their ratio, `moves` the runs
// taken in one move.
//
//   BM_LargestLot/flat_k<k>  the shape of the plan of K1 = 1, K2 = 2: a run
//                            rejecting at 2 nonconforming items, one accepting
//                            at 0 as well, then the close, cut to 5 * 10^7
//                            sample sizes (the whole plan has 2 * 10^9).
//   BM_LargestLot/band_k<k>  Wald's plan of K1 = 10^6, K2 = 1.1 * 10^6, whose
//                            numbers change every thousand sample sizes or so
//                            around a band of about sixty open counts, cut to
//                            2 * 10^7 sample sizes.
//   BM_LargestLot/far_k<k>   a lot far from K1 and K2 on the flat plan: its
//                            open probability falls below 1e-300 within 10^6
//                            items, then the plain walk carries a subnormal
//                            remainder to the end of a plan of 10^7.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/oc_curve.h"
#include "engine/wald_plan.h"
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

constexpr int32_t kLargest = 2147483647;

/// The plan of K1 = 1, K2 = 2 in shape, with its runs shortened to `last`.
SamplingPlan flat_plan(int32_t last) {
  SamplingPlan plan(kLargest);
  plan.append_through(last / 10 * 8, {0, std::nullopt, 2});
  plan.append_through(last / 10 * 9, {0, 0, 2});
  plan.append_through(last, {0, 1, 2});
  return plan;
}

SamplingPlan band_plan() {
  const LotParameters p = corrected_parameters({kLargest, 1000000, 1100000, 0.95, 0.90}).params;
  return wald_plan(wald_lines(p), kLargest, 20000000);
}

void BM_LargestLot(benchmark::State& state, const SamplingPlan* plan, int32_t k) {
  using Clock = std::chrono::steady_clock;
  OcWorkspace workspace;
  double plain_ms = 0.0;
  double shortcuts_ms = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(
        evaluate_lot(*plan, k, workspace, std::numeric_limits<int64_t>::max()).asn);
    const auto middle = Clock::now();
    // The shortcuts' walk again and again for 50 ms, as one may take
    // microseconds.
    int64_t repeats = 0;
    auto end = middle;
    do {
      benchmark::DoNotOptimize(evaluate_lot(*plan, k, workspace).asn);
      ++repeats;
      end = Clock::now();
    } while (end - middle < std::chrono::milliseconds(50));
    const double shortcuts =
        std::chrono::duration<double>(end - middle).count() / static_cast<double>(repeats);
    plain_ms += 1e3 * std::chrono::duration<double>(middle - start).count();
    shortcuts_ms += 1e3 * shortcuts;
    state.SetIterationTime(shortcuts);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plain_ms / runs;
  state.counters["shortcuts_ms"] = shortcuts_ms / runs;
  state.counters["speedup"] = plain_ms / shortcuts_ms;
  state.counters["moves"] = static_cast<double>(workspace.moves);
}

const SamplingPlan kFlat = flat_plan(50000000);
const SamplingPlan kBand = band_plan();
const SamplingPlan kShortFlat = flat_plan(10000000);

BENCHMARK_CAPTURE(BM_LargestLot, flat_k2, &kFlat, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LargestLot, flat_k52, &kFlat, 52)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_LargestLot, band_k1000000, &kBand, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_LargestLot, band_k1100000, &kBand, 1100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_LargestLot, far_k2000000, &kShortFlat, 2000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace kestor

BENCHMARK_MAIN();
