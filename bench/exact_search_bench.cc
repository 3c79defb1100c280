// The exact plan search's speed, as figures of one run:
//
//   BM_ExactDesign/1000000  the plan of N = 10^6, K1 = 10 000, K2 = 50 000 at
//                           0.95/0.90: goal at most 20 ns per sample size.
//   BM_ExactDesign/10000    the plan of N = 10^4, K1 = 100, K2 = 500, against
//                           the same design written with scipy.stats.hypergeom
//                           (bench/scipy_design.py, run once by the Debian
//                           python3 that has scipy): goal at least 1000 times
//                           faster, with the two plans equal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/corrections.h"
#include "engine/exact_search.h"

namespace kestor {
namespace {

// Times the exact plan search on two lot sizes and compares its plan for the smaller lot with one
// computed by a Python script. The script and one untimed design run first; then the benchmark
// library times the designs into a reporter that keeps seconds per iteration, and the printed
// figures come from its medians. The exit status depends on the script running and the plans
// matching, while a missed speed goal changes only the text. Limits scale with the lot by integer
// division: N = 10000 gives K1 = 100 and K2 = 500.
LotParameters lot_of(int32_t N) {
  return corrected_parameters({N, N / 100, N / 20, 0.95, 0.90}).params;
}

// The corrected parameters are worked out before the loop, so only design_exact_plan() and reading
// its result are timed.
void BM_ExactDesign(benchmark::State& state) {
  const LotParameters p = lot_of(static_cast<int32_t>(state.range(0)));
  int32_t last = 0;
  for (auto _ : state) {
    const PlanDesign design = design_exact_plan(p);
    last = design.plan.last_sample_size();
    benchmark::DoNotOptimize(design.plan.steps().size());
  }
  state.counters["sample_sizes"] = last;
}
BENCHMARK(BM_ExactDesign)->Arg(1000000)->Arg(10000)->Unit(benchmark::kMillisecond);

/// Keeps the median seconds per iteration over the repetitions of each
/// benchmark, by its argument.
class CollectingReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions the library also reports aggregates such as the mean; taking them in
      // would distort the median. The accumulated time is in seconds whatever display unit the
      // benchmark chose.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        samples[run.run_name.args].push_back(run.real_accumulated_time /
                                             static_cast<double>(run.iterations));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double median(const std::string& args) const {
    const auto it = samples.find(args);
    if (it == samples.end() || it->second.empty()) return 0.0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    // Five repetitions give m = 2 and the third sorted value; four would average v[1] and v[2].
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2.0;
  }
  std::map<std::string, std::vector<double>> samples;
};

/// The plan the scipy design prints, and its design time.
struct ScipyPlan {
  std::vector<PlanRow> steps;
  int32_t last = 0;
  double seconds = 0.0;
  bool ran = false;
};

ScipyPlan scipy_design(const LotParameters& p) {
  ScipyPlan result;
  char command[512];
  // %.17g writes enough digits for a double to be read back unchanged, so both designs work from
  // the same limits.
  std::snprintf(command, sizeof command, "/usr/bin/python3 '%s' %d %d %d %.17g %.17g",
                KESTOR_SCIPY_DESIGN, p.N, p.K1, p.K2, p.reject_limit, p.accept_limit);
  FILE* out = ::popen(command, "r");
  if (out == nullptr) return result;
  char line[256];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    int n = 0, a = 0, r = 0;
    double seconds = 0.0;
    if (std::sscanf(line, "seconds %lf", &seconds) == 1) {
      result.seconds = seconds;
      result.ran = true;
    } else if (std::sscanf(line, "last %d", &n) == 1) {
      result.last = n;
    } else if (std::sscanf(line, "%d %d %d", &n, &a, &r) == 3) {
      PlanRow row;
      row.n = n;
      // A negative number in the output stands for no number: the field keeps what a fresh PlanRow
      // holds, which matters when main() compares the steps.
      if (a >= 0) row.acceptance = a;
      if (r >= 0) row.rejection = r;
      result.steps.push_back(row);
    }
  }
  // pclose() stands on the left so that it runs even when no "seconds" line came; swapped, the &&
  // would skip it and leave the pipe open. A plan counts only if the command also exited with 0.
  result.ran = ::pclose(out) == 0 && result.ran;
  return result;
}

}  // namespace
}  // namespace kestor

int main(int argc, char** argv) {
  using namespace kestor;
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=5";
  bool given = false;
  // 23 is the length of the flag's name without its value, so a caller's own repetition count
  // keeps the default of five from being added.
  for (int i = 1; i < argc; ++i) given |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  if (!given) args.push_back(repetitions);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  // The scipy design first, once: it takes seconds.
  const LotParameters small = lot_of(10000);
  const ScipyPlan scipy = scipy_design(small);
  const PlanDesign ours = design_exact_plan(small);
  const bool equal =
      scipy.ran && scipy.last == ours.plan.last_sample_size() && ours.plan.steps() == scipy.steps;

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const LotParameters large = lot_of(1000000);
  const PlanDesign large_plan = design_exact_plan(large);
  const double large_seconds = reporter.median("1000000");
  const double small_seconds = reporter.median("10000");
  // For example, 1 ms for 50 000 sample sizes is 0.001 * 1e9 / 50 000 = 20 ns, which still meets
  // the goal.
  const double ns_per_sample_size =
      large_seconds * 1e9 / static_cast<double>(large_plan.plan.last_sample_size());
  std::printf(
      "\nN = 10^6: %d sample sizes in %.3f ms, %.1f ns per sample size (goal: at most 20) %s\n",
      large_plan.plan.last_sample_size(), large_seconds * 1e3, ns_per_sample_size,
      ns_per_sample_size <= 20.0 ? "met" : "NOT MET");
  if (!scipy.ran) {
    std::printf("N = 10^4: the scipy design did not run (/usr/bin/python3 with python3-scipy)\n");
    return 1;
  }
  const double ratio = scipy.seconds / small_seconds;
  std::printf(
      "N = 10^4: %d sample sizes; scipy %.3f s, exact search %.3f ms: %.0f times faster "
      "(goal: at least 1000) %s\n",
      ours.plan.last_sample_size(), scipy.seconds, small_seconds * 1e3, ratio,
      ratio >= 1000.0 ? "met" : "NOT MET");
  std::printf("N = 10^4: the plans are %s\n", equal ? "equal" : "DIFFERENT");
  benchmark::Shutdown();
  return equal ? 0 : 1;
}
