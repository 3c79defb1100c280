// The exact search at every scale of lot, as figures of one run: for lots of
// 10^4, 10^6, 10^8, 10^9 and 2^31 - 1 items, with K1 and K2 at 1 % and 5 % of
// N and at 1 and 2, the design's time per sample size beside a floor loop's
// on the same sample sizes, their ratio and the peak resident memory.
//
// The floor loop does only what a search of the sample sizes cannot do
// without: two ratio updates and two comparisons per sample size, on doubles
// formed from the counts, with a dependency from one sample size to the next
// so that nothing is vectorised away. Goals: the design at most 3 times the
// floor, and at most 64 MB resident, at every N.
//
// From 2^20 items on, the design walks its two probes on two threads: the
// engine's figure is the time a user waits, and the figure beside it the
// processor time of both threads, per sample size.
//
// The lots run from the smallest to the largest, so that the peak resident
// memory after a lot (getrusage's maximum) is the largest of any lot so far.
//
// Last, the whole kestor-oc run a user makes of the largest 1 % / 5 % lot,
// --design sprt --max-n none --k 0 --plan /dev/null, waited for as a
// process; goal: within twice the floor loop's time on the same sample
// sizes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/corrections.h"
#include "engine/exact_search.h"

namespace kestor {
namespace {

struct Lot {
  const char* name;
  int32_t N;
  bool percent;  ///< K1, K2 at 1 % and 5 % of N; else 1 and 2.
};

const Lot kLots[] = {
    {"10^4", 10000, true},         {"10^4", 10000, false},      {"10^6", 1000000, true},
    {"10^6", 1000000, false},      {"10^8", 100000000, true},   {"10^8", 100000000, false},
    {"10^9", 1000000000, true},    {"10^9", 1000000000, false}, {"2^31-1", 2147483647, true},
    {"2^31-1", 2147483647, false},
};

LotParameters params_of(const Lot& lot) {
  const int32_t K1 = lot.percent ? lot.N / 100 : 1;
  const int32_t K2 = lot.percent ? lot.N / 20 : 2;
  return corrected_parameters({lot.N, K1, K2, 0.95, 0.90}).params;
}

/// Two ratios carried over `sizes` sample sizes, each updated by a factor of
/// counts and compared with the two limits; returns what keeps the loop.
double floor_loop(const LotParameters& p, int64_t sizes) {
  const double A = p.reject_limit, B = p.accept_limit;
  double low = 1.0, high = 1.0;
  int64_t a = 0, r = 1;
  for (int64_t n = 1; n <= sizes; ++n) {
    low *=
        static_cast<double>(p.N - p.K2 - n + a + 1) / static_cast<double>(p.N - p.K1 - n + a + 2);
    high *= static_cast<double>(p.K2 + n - r) / static_cast<double>(p.K1 + n - r + 1);
    if (low <= B) {
      ++a;
      low = 1.0;
    }
    if (high >= A) {
      ++r;
      high = 1.0;
    }
  }
  return low + high + static_cast<double>(a + r);
}

struct Figures {
  int32_t sample_sizes = 0;
  double engine_seconds = 0.0;
  double engine_cpu_seconds = 0.0;  ///< of every thread, per design
  double floor_seconds = 0.0;
  long peak_kb = 0;
};
std::vector<Figures> figures(std::size(kLots));

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

long peak_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Engine(benchmark::State& state) {
  const std::size_t i = static_cast<std::size_t>(state.range(0));
  const LotParameters p = params_of(kLots[i]);
  const double cpu_start = process_cpu_seconds();
  int64_t designs = 0;
  for (auto _ : state) {
    const PlanDesign design = design_exact_plan(p);
    figures[i].sample_sizes = design.plan.last_sample_size();
    benchmark::DoNotOptimize(design.plan.steps().size());
    ++designs;
  }
  figures[i].engine_cpu_seconds =
      (process_cpu_seconds() - cpu_start) / static_cast<double>(designs);
  figures[i].peak_kb = peak_kb();
}

void BM_Floor(benchmark::State& state) {
  const std::size_t i = static_cast<std::size_t>(state.range(0));
  const LotParameters p = params_of(kLots[i]);
  for (auto _ : state) benchmark::DoNotOptimize(floor_loop(p, figures[i].sample_sizes));
}

/// The lot of the whole run: 2^31 - 1 at 1 % / 5 %.
constexpr std::size_t kWholeRunLot = 8;
double whole_run_seconds = 0.0;

/// Runs kestor-oc on the lot of the whole run, its output to /dev/null.
void BM_WholeRun(benchmark::State& state) {
  const Lot& lot = kLots[kWholeRunLot];
  const std::string N = std::to_string(lot.N), K1 = std::to_string(lot.N / 100),
                    K2 = std::to_string(lot.N / 20);
  const char* argv[] = {
      KESTOR_OC_BINARY, "--design", "sprt",     "--max-n",  "none", "--k",  "0",    "--plan",
      "/dev/null",      N.c_str(),  K1.c_str(), K2.c_str(), "0.95", "0.90", nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed =
        posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) > 1) {
      state.SkipWithError("kestor-oc did not run to its end");
      return;
    }
  }
}

/// Keeps each run's seconds per iteration by its name.
class CollectingReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const std::string name = run.benchmark_name();
      if (name.starts_with("BM_WholeRun")) {
        whole_run_seconds = seconds;
        continue;
      }
      // "BM_Engine/3" or "BM_Floor/9/iterations:1": the lot's index first.
      const std::size_t i = std::stoul(name.substr(name.find('/') + 1));
      (name.starts_with("BM_Engine") ? figures[i].engine_seconds : figures[i].floor_seconds) =
          seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace
}  // namespace kestor

int main(int argc, char** argv) {
  using namespace kestor;
  benchmark::Initialize(&argc, argv);
  // Engine then floor, lot by lot, the largest lots once.
  for (std::size_t i = 0; i < std::size(kLots); ++i) {
    const int64_t arg = static_cast<int64_t>(i);
    auto* engine = benchmark::RegisterBenchmark("BM_Engine", BM_Engine)->Arg(arg);
    auto* floor = benchmark::RegisterBenchmark("BM_Floor", BM_Floor)->Arg(arg);
    for (auto* b : {engine, floor}) {
      b->Unit(benchmark::kMillisecond);
      if (kLots[i].N >= 100000000) b->Iterations(1);
    }
  }
  benchmark::RegisterBenchmark("BM_WholeRun", BM_WholeRun)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-7s %-6s %12s %10s %10s %10s %8s %10s\n", "N", "K1/K2", "sample sizes",
              "engine ns", "(cpu ns)", "floor ns", "ratio", "peak MB");
  bool ratio_met = true, memory_met = true;
  int lots = 0;  // with both figures
  for (std::size_t i = 0; i < std::size(kLots); ++i) {
    const Figures& f = figures[i];
    if (f.sample_sizes == 0 || f.engine_seconds == 0 || f.floor_seconds == 0) continue;
    ++lots;
    const double engine = f.engine_seconds * 1e9 / f.sample_sizes;
    const double floor = f.floor_seconds * 1e9 / f.sample_sizes;
    const double ratio = engine / floor;
    const double mb = static_cast<double>(f.peak_kb) / 1024.0;
    ratio_met &= ratio <= 3.0;
    memory_met &= mb <= 64.0;
    const double cpu = f.engine_cpu_seconds * 1e9 / f.sample_sizes;
    std::printf("%-7s %-6s %12d %10.2f %10.2f %10.2f %8.2f %10.1f\n", kLots[i].name,
                kLots[i].percent ? "1%/5%" : "1/2", f.sample_sizes, engine, cpu, floor, ratio, mb);
  }
  const Figures& whole = figures[kWholeRunLot];
  if (whole_run_seconds > 0 && whole.sample_sizes > 0 && whole.floor_seconds > 0) {
    const double ratio = whole_run_seconds / whole.floor_seconds;
    std::printf(
        "the whole kestor-oc run of %s 1%%/5%%: %.2f s, the floor loop %.2f s: %.2f times, "
        "within twice: %s\n",
        kLots[kWholeRunLot].name, whole_run_seconds, whole.floor_seconds, ratio,
        ratio <= 2.0 ? "met" : "NOT MET");
  }
  if (lots < static_cast<int>(std::size(kLots))) {
    std::printf("%d of the %zu lots measured: the goals are judged on all of them only\n", lots,
                std::size(kLots));
    return 0;
  }
  std::printf("engine/floor at most 3 at every N: %s\n", ratio_met ? "met" : "NOT MET");
  std::printf("peak resident memory at most 64 MB at every N: %s\n",
              memory_met ? "met" : "NOT MET");
  return 0;
}
