// The plans the benchmarks run, and the trace of acceptance and rejection
// numbers by which the engine and its peers are compared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/plan_types.h"

namespace kestor::bench {

/// One plan search to run: the dialogue's answers and where the run stops.
struct Workload {
  const char* name;
  const char* answers;       ///< The five answers as a user types them.
  int16_t last_sample_size;  ///< The search is halted after this sample size.
  int16_t expected_end;      ///< The sample size at which the run is known to end.
  PlanParameters params;     ///< Filled by the dialogue from `answers`.
};

/// The five workloads: N = 100 and N = 1000 to completion, N = 3000 and
/// N = 10000 to their capacity aborts, and a plan that never completes to
/// sample size 5000.
std::vector<Workload> make_workloads();

/// What one sample size ended with. For the sample size of a capacity abort
/// these are the values of the counts judged before it.
struct SampleRecord {
  int16_t n = 0;
  int16_t lan = 0;
  int16_t srn = 0;
  int16_t maxlan = 0;
  int16_t minsrn = 0;
  int16_t judged = 0;  ///< Ratios judged at this sample size, def 0 included.
  bool operator==(const SampleRecord&) const = default;
};

/// The acceptance and rejection numbers of a whole search.
struct SearchTrace {
  std::vector<SampleRecord> samples;
  long long ratios = 0;  ///< Ratios judged over the search.
};

/// Describes the first difference of two traces, or returns "" when equal.
std::string first_difference(const SearchTrace& expected, const SearchTrace& actual);

}  // namespace kestor::bench
