// The benchmark workloads, their parameters worked out by the dialogue itself.
#include "bench/workload.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "control/dialogue.h"
#include "tests/support/test_support.h"
#include "text/number_reader.h"

namespace kestor::bench {

namespace {

// Runs the real dialogue over the answers held in memory, so a workload gets the same corrections
// and limits as a typed run; the prompts go to a fake console. A halted dialogue throws, because
// the fields after the halt would be unset.
PlanParameters parameters_of(const char* answers) {
  testing::FakeConsole console;
  MemorySource in(answers, std::strlen(answers));
  PlanParameters params;
  if (!run_dialogue(in, console, params)) throw std::runtime_error("dialogue halted");
  return params;
}

}  // namespace

std::vector<Workload> make_workloads() {
  std::vector<Workload> workloads = {
      {"N100", "100 2 10 0.95 0.90\n", 32767, 53, {}},
      {"N1000", "1000 10 50 0.95 0.90\n", 32767, 0, {}},
      {"N3000", "3000 30 300 0.95 0.90\n", 32767, 263, {}},
      {"N10000", "10000 100 1000 0.95 0.90\n", 32767, 212, {}},
      {"Endless", "50 2 10 0.99999 0.90\n", 5000, 5000, {}},
  };
  // Replaces the empty parameters of the table; a throw here means no workload is returned.
  for (Workload& w : workloads) w.params = parameters_of(w.answers);
  return workloads;
}

// Checks the records in order, then their number, then the ratio totals, so the earliest differing
// sample size is the one reported.
std::string first_difference(const SearchTrace& expected, const SearchTrace& actual) {
  // Only the shared prefix is indexed: with 53 and 50 records, 50 are compared and the length
  // check below reports the rest.
  const std::size_t common = std::min(expected.samples.size(), actual.samples.size());
  char line[200];
  for (std::size_t i = 0; i < common; ++i) {
    const SampleRecord& e = expected.samples[i];
    const SampleRecord& a = actual.samples[i];
    if (e == a) continue;
    std::snprintf(line, sizeof line,
                  "sample size %d: lan %d srn %d maxlan %d minsrn %d judged %d, peer has "
                  "n %d lan %d srn %d maxlan %d minsrn %d judged %d",
                  e.n, e.lan, e.srn, e.maxlan, e.minsrn, e.judged, a.n, a.lan, a.srn, a.maxlan,
                  a.minsrn, a.judged);
    return line;
  }
  if (expected.samples.size() != actual.samples.size()) {
    std::snprintf(line, sizeof line, "%zu sample sizes, peer has %zu", expected.samples.size(),
                  actual.samples.size());
    return line;
  }
  // Reached only when all records agree.
  if (expected.ratios != actual.ratios) {
    std::snprintf(line, sizeof line, "%lld ratios, peer has %lld", expected.ratios, actual.ratios);
    return line;
  }
  return "";
}

}  // namespace kestor::bench
