// The detail report as a whole run writes it, against the bare cost of
// writing the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/workload.h"
#include "report/report_stream.h"

namespace kestor::bench {

/// Runs KESTOR in process over `workload`: the dialogue from its answers,
/// every key wait over at once, the search halted through the interrupt
/// prompt (ESC) once the sample size after `workload.last_sample_size` is
/// shown. Returns the run's exit status.
int run_session(const Workload& workload, ByteSink& plan_sink, ByteSink& detail_sink);

/// The bytes of a report cut into its lines, each with the line break that
/// begins it, for writing one line at a time.
class ReportLines {
 public:
  explicit ReportLines(std::string bytes);
  /// Writes each line with one put_raw() to `stream`.
  void write_to(ReportStream& stream) const;
  std::size_t count() const { return lengths_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::vector<uint8_t> lengths_;
};

}  // namespace kestor::bench
