// kestor_bench: the engine's plan search against the peers an engineer would
// otherwise write, against the floor of its own arithmetic, the detail report
// against bare writing, and a whole run against starting a program. Every
// peer must agree with the engine on every acceptance and rejection number
// before anything is timed; the figures are ratios of times of this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/boost_peer.h"
#include "bench/detail_rows.h"
#include "bench/engine_run.h"
#include "bench/gmp_peer.h"
#include "bench/ratio_floor.h"
#include "bench/startup_figure.h"
#include "bench/workload.h"
#include "tests/support/test_support.h"

namespace kestor::bench {
namespace {

/// A workload with what the checks found out about it.
struct Prepared {
  Workload workload;
  SearchTrace trace;             ///< The engine's.
  long long budget = LLONG_MAX;  ///< Ratios the peers may judge.
  // Filled by check(), one add() per judged ratio, and evaluated again by the floor benchmark, so
  // check() has to come before any timing.
  PackedRatios packed;
  // When false, only the GMP and Boost timings are left out; check() still runs both peers.
  bool time_peers = true;
};

/// Keeps the seconds per iteration of every repetition, by benchmark name.
class CollectingReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregate rows, which the library adds when a benchmark is repeated, are not samples and
      // stay out. Without iterations there is nothing to divide by.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        // The benchmarks here are registered without arguments, so the function name is the whole
        // name, such as "engine/N3000", and median() is asked with that same string.
        seconds[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                      static_cast<double>(run.iterations));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  /// Median seconds per iteration, or 0 when the benchmark did not run.
  double median(const std::string& name) const {
    const auto it = seconds.find(name);
    if (it == seconds.end() || it->second.empty()) return 0.0;
    // Sorts a copy: the method is const, and the recorded order stays as it was.
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2.0;
  }

  std::size_t repetitions(const std::string& name) const {
    const auto it = seconds.find(name);
    return it == seconds.end() ? 0 : it->second.size();
  }

  std::map<std::string, std::vector<double>> seconds;
};

/// Traces the engine and both peers over `w`; false, with the first
/// difference printed, unless all agree and the floor reproduces every ratio.
bool check(Prepared& w) {
  DesignEnd end;
  std::vector<double> sprs;
  bool packed_all = true;
  w.trace = trace_engine(w.workload, &end, [&](const FactorLedger& ledger, double spr) {
    sprs.push_back(spr);
    // add() is the left operand so that each ratio is still offered after one has failed; the
    // other way round, the && would stop packing at the first failure.
    packed_all = w.packed.add(ledger) && packed_all;
  });
  const char* name = w.workload.name;
  // A search that ends as kExhausted stopped at a point the peers need not reach by themselves, so
  // they are given exactly the engine's count of ratios. Otherwise the budget stays at LLONG_MAX.
  if (end == DesignEnd::kExhausted) w.budget = w.trace.ratios;
  // back() must not be called on an empty vector, so a run that recorded no sample size counts as
  // ending at 0.
  const int16_t last = w.trace.samples.empty() ? 0 : w.trace.samples.back().n;
  // An expected_end of 0 switches this test off for the workload.
  if (w.workload.expected_end != 0 && last != w.workload.expected_end) {
    std::printf("%s: the engine's run ends at sample size %d, not %d\n", name, last,
                w.workload.expected_end);
    return false;
  }
  std::vector<double> floor_values(w.packed.size());
  w.packed.evaluate(floor_values.data());
  // The count is compared before memcmp() reads sprs.size() doubles from both buffers. Comparing
  // bytes is stricter than ==: even 0.0 and -0.0 would differ.
  if (!packed_all || floor_values.size() != sprs.size() ||
      std::memcmp(floor_values.data(), sprs.data(), sprs.size() * sizeof(double)) != 0) {
    std::printf("%s: the packed ratios do not reproduce the engine's doubles\n", name);
    return false;
  }

  // Both peers run whatever the first one finds, so one pass prints the first difference of each.
  BoostPeer boost_peer(w.workload.params);
  const std::string boost_diff =
      first_difference(w.trace, peer_search(w.workload, w.budget, boost_peer));
  GmpPeer gmp_peer(w.workload.params);
  const std::string gmp_diff =
      first_difference(w.trace, peer_search(w.workload, w.budget, gmp_peer));
  if (!boost_diff.empty()) std::printf("%s: Boost peer differs: %s\n", name, boost_diff.c_str());
  if (!gmp_diff.empty()) std::printf("%s: GMP peer differs: %s\n", name, gmp_diff.c_str());
  std::printf("%-8s %6zu sample sizes, last %5d, %9lld ratios: engine, Boost and GMP %s\n", name,
              w.trace.samples.size(), last, w.trace.ratios,
              boost_diff.empty() && gmp_diff.empty() ? "agree" : "DISAGREE");
  return boost_diff.empty() && gmp_diff.empty();
}

// Registers the timings under names that print_figures() puts together again, so a changed prefix
// must change in both places. The lambdas run only later, inside RunSpecifiedBenchmarks(), and
// hold pointers or references to the prepared workloads, the lines and the endless workload; all
// of these must stay alive and in place until then.
void register_benchmarks(std::vector<std::unique_ptr<Prepared>>& prepared, const ReportLines& lines,
                         const Workload& endless) {
  for (auto& owned : prepared) {
    Prepared* w = owned.get();
    const std::string name = w->workload.name;
    benchmark::RegisterBenchmark(("engine/" + name).c_str(), [w](benchmark::State& state) {
      // Ledger and plan are built once, outside the timed loop. run_engine() resets the plan state
      // on each pass but hands the ledger on as the last pass left it.
      FactorLedger ledger;
      PlanState plan;
      for (auto _ : state) benchmark::DoNotOptimize(run_engine(w->workload, ledger, plan));
      // One item is one judged ratio, so the library's item rate reads as ratios per second.
      state.SetItemsProcessed(state.iterations() * w->trace.ratios);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("floor/" + name).c_str(), [w](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(w->packed.evaluate());
      state.SetItemsProcessed(state.iterations() * w->trace.ratios);
    })->Unit(benchmark::kMicrosecond);
    if (!w->time_peers) continue;
    benchmark::RegisterBenchmark(("gmp/" + name).c_str(), [w](benchmark::State& state) {
      // The constructor's GMP initialisation and its conversion of the two limits happen once,
      // outside the timed loop.
      GmpPeer peer(w->workload.params);
      for (auto _ : state) benchmark::DoNotOptimize(peer_search(w->workload, w->budget, peer));
      state.SetItemsProcessed(state.iterations() * w->trace.ratios);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("boost/" + name).c_str(), [w](benchmark::State& state) {
      BoostPeer peer(w->workload.params);
      for (auto _ : state) benchmark::DoNotOptimize(peer_search(w->workload, w->budget, peer));
      state.SetItemsProcessed(state.iterations() * w->trace.ratios);
    })->Unit(benchmark::kMillisecond);
  }
  // The count comes from the one recorded run and serves both detail benchmarks, which makes their
  // line rates comparable.
  const long long rows = static_cast<long long>(lines.count());
  benchmark::RegisterBenchmark("detail/run", [&endless, rows](benchmark::State& state) {
    for (auto _ : state) {
      testing::CountingSink plan(false);
      testing::CountingSink detail(false);
      benchmark::DoNotOptimize(run_session(endless, plan, detail));
    }
    state.SetItemsProcessed(state.iterations() * rows);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("detail/write", [&lines, rows](benchmark::State& state) {
    for (auto _ : state) {
      testing::CountingSink detail(false);
      ReportStream stream(detail);
      lines.write_to(stream);
      // Flushing inside the loop charges the bytes still buffered in the stream to this iteration.
      stream.flush();
      benchmark::DoNotOptimize(detail.bytes);
    }
    state.SetItemsProcessed(state.iterations() * rows);
  })->Unit(benchmark::kMillisecond);
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

// Derives each figure from the reporter's medians and the startup times. A median of 0 means that
// the benchmark did not run, for instance because a filter flag left it out, and is reported as
// not measured before anything is divided by it. Goals that are not met appear only in the text;
// nothing is returned to the caller.
void print_figures(const CollectingReporter& r,
                   const std::vector<std::unique_ptr<Prepared>>& prepared, std::size_t lines,
                   const StartupTimes& startup) {
  std::printf("\nFigures of this run: medians over the repetitions of each benchmark\n");
  std::printf(
      "\nEngine time per ratio against the peers (goal on N3000 and N10000: at least\n"
      "30 times faster than GMP, 1000 times faster than Boost)\n");
  std::printf("%-8s %9s %10s %10s %12s %9s %10s\n", "workload", "ratios", "engine ns", "GMP ns",
              "Boost ns", "GMP/eng", "Boost/eng");
  auto per_ratio = [&](const std::string& name, const Prepared& w) {
    // Seconds per iteration become nanoseconds per ratio: 2 ms for 100 000 ratios is 0.002 * 1e9 /
    // 100 000 = 20 ns. The engine's ratio count divides the peers' and the floor's times as well.
    return r.median(name) * 1e9 / static_cast<double>(w.trace.ratios);
  };
  for (const auto& w : prepared) {
    const std::string name = w->workload.name;
    const double engine = per_ratio("engine/" + name, *w);
    if (engine <= 0) {
      std::printf("%-8s not measured in this run\n", name.c_str());
      continue;
    }
    if (!w->time_peers) {
      std::printf("%-8s %9lld %10.1f %10s %12s   (peers checked, not timed)\n", name.c_str(),
                  w->trace.ratios, engine, "-", "-");
      continue;
    }
    const double gmp = per_ratio("gmp/" + name, *w);
    const double boost = per_ratio("boost/" + name, *w);
    // Only these two workloads are held to the goal; the others show their ratios without a
    // verdict. An engine at 20 ns needs GMP at 600 ns or more and Boost at 20 000 ns or more.
    const bool goal = name == "N3000" || name == "N10000";
    std::printf("%-8s %9lld %10.1f %10.1f %12.1f %9.1f %10.1f", name.c_str(), w->trace.ratios,
                engine, gmp, boost, gmp / engine, boost / engine);
    if (goal) {
      std::printf("   GMP %s, Boost %s", verdict(gmp / engine >= 30),
                  verdict(boost / engine >= 1000));
    }
    std::printf("\n");
  }

  std::printf(
      "\nEngine time per ratio against the floor of its own arithmetic: the same\n"
      "ratios already packed, only the interleaved multiplications and divisions by\n"
      "the words (goal: within 3 times)\n");
  std::printf("%-8s %10s %10s %12s\n", "workload", "engine ns", "floor ns", "engine/floor");
  for (const auto& w : prepared) {
    const std::string name = w->workload.name;
    const double engine = per_ratio("engine/" + name, *w);
    const double floor = per_ratio("floor/" + name, *w);
    if (engine <= 0 || floor <= 0) {
      std::printf("%-8s not measured in this run\n", name.c_str());
      continue;
    }
    std::printf("%-8s %10.1f %10.1f %12.2f   %s\n", name.c_str(), engine, floor, engine / floor,
                verdict(engine / floor <= 3));
  }

  const double run_s = r.median("detail/run");
  const double write_s = r.median("detail/write");
  std::printf(
      "\nDetail report of the plan that never completes, to sample size 5000 (%zu lines):\n"
      "the whole run in process, reports to sinks that keep nothing, against writing\n"
      "the same bytes with one buffered write (put_raw) per line (goal: within 2 times)\n",
      lines);
  // Both medians are needed, since each divides a line count and the bare writing also divides the
  // run.
  if (run_s <= 0 || write_s <= 0) {
    std::printf("  not measured in this run\n");
  } else {
    std::printf("  whole run      %6.1f ms  %12.0f lines/s\n", run_s * 1e3,
                static_cast<double>(lines) / run_s);
    std::printf("  bare writing   %6.1f ms  %12.0f lines/s\n", write_s * 1e3,
                static_cast<double>(lines) / write_s);
    std::printf("  run/writing    %6.2f     %s\n", run_s / write_s, verdict(run_s / write_s <= 2));
  }

  std::printf(
      "\nScripted run of N = 100 (answers from a file, no terminal) against a minimal\n"
      "C++ program printing one line, medians by hyperfine (goal: within 1.5 times)\n");
  // The text is set by measure_startup() or, with zero runs requested, by bench_main(). Returning
  // here keeps the medians below from being used.
  if (!startup.error.empty()) {
    std::printf("  not measured: %s\n", startup.error.c_str());
    return;
  }
  // Both kestor figures share the minimal program's median as divisor: 1.2 ms against 0.8 ms gives
  // 1.50, just within the goal.
  const double created = startup.kestor_median_s / startup.hello_median_s;
  const double replaced = startup.kestor_replacing_median_s / startup.hello_median_s;
  std::printf("  minimal program               %7.3f ms\n", startup.hello_median_s * 1e3);
  std::printf("  kestor, reports created       %7.3f ms  ratio %5.2f   %s\n",
              startup.kestor_median_s * 1e3, created, verdict(created <= 1.5));
  std::printf("  kestor, reports replaced      %7.3f ms  ratio %5.2f   %s\n",
              startup.kestor_replacing_median_s * 1e3, replaced, verdict(replaced <= 1.5));
}

bool has_flag(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc; ++i) {
    // Matching by prefix finds the flag with any value attached, such as
    // "--benchmark_repetitions=10".
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

// Reads the flags, checks every workload, records the endless report, then times and prints.
// Returns 2 for an unknown argument, 1 when a check fails and 0 otherwise, even if goals are
// missed.
int bench_main(int argc, char** argv) {
  // Medians over five repetitions unless told otherwise.
  std::vector<char*> args(argv, argv + argc);
  // Initialize() takes pointers to mutable char, hence a static array in place of a string
  // literal.
  static char repetitions[] = "--benchmark_repetitions=5";
  if (!has_flag(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions);
  int count = static_cast<int>(args.size());
  // Removes the flags the library knows and lowers count to match. The loop below relies on this:
  // whatever is left must be one of this program's own flags, or the usage text is printed.
  benchmark::Initialize(&count, args.data());
  int startup_runs = 200;
  bool peers_on_endless = false;
  for (int i = 1; i < count; ++i) {
    // 15 is the length of "--startup_runs=", so for "--startup_runs=50" the number is read from
    // "50".
    if (std::strncmp(args[i], "--startup_runs=", 15) == 0) {
      startup_runs = std::atoi(args[i] + 15);
    } else if (std::strcmp(args[i], "--time_peers_on_endless") == 0) {
      peers_on_endless = true;
    } else {
      std::fprintf(stderr,
                   "usage: kestor_bench [benchmark flags] [--startup_runs=N (0: none)] "
                   "[--time_peers_on_endless]\n");
      return 2;
    }
  }

  std::vector<std::unique_ptr<Prepared>> prepared;
  bool agree = true;
  for (const Workload& workload : make_workloads()) {
    // On the heap each Prepared keeps its address when the vector grows or is moved, and the
    // registered benchmarks hold that address.
    auto w = std::make_unique<Prepared>();
    w->workload = workload;
    // The endless plan takes the peers minutes; they are checked, not timed.
    w->time_peers = workload.last_sample_size == 32767 || peers_on_endless;
    // check() is the left operand so that later workloads are still checked and reported after one
    // has failed.
    agree = check(*w) && agree;
    prepared.push_back(std::move(w));
  }
  if (!agree) return 1;

  // Relies on make_workloads() putting the endless plan last; a workload appended after it would
  // silently become the subject of the detail benchmarks.
  const Workload& endless = prepared.back()->workload;
  testing::CountingSink plan_sink(false);
  testing::StringSink detail_sink;
  // This untimed run supplies the bytes that "detail/write" later writes line by line, so both
  // detail benchmarks deal with the same report.
  run_session(endless, plan_sink, detail_sink);
  const ReportLines lines(std::move(detail_sink.bytes));
  std::printf("Endless: the detail report of the run has %zu lines, %zu bytes\n\n", lines.count(),
              lines.bytes().size());

  register_benchmarks(prepared, lines, endless);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  StartupTimes startup;
  if (startup_runs > 0) {
    // Pushes out the text printed so far before the startup measurement begins.
    std::fflush(stdout);
    startup = measure_startup(KESTOR_BINARY, KESTOR_HELLO_BINARY, startup_runs);
  } else {
    // A non-empty error makes print_figures() show this text as the reason and skip the startup
    // ratios, for which there are no medians.
    startup.error = "--startup_runs=0";
  }
  print_figures(reporter, prepared, lines.count(), startup);
  benchmark::Shutdown();
  return 0;
}

}  // namespace
}  // namespace kestor::bench

int main(int argc, char** argv) { return kestor::bench::bench_main(argc, argv); }
