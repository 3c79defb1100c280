// The detail report: every ratio the plan search computes, one row per sample
// size and defect count, with the running acceptance and rejection values and
// the counters of the exact arithmetic beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/plan_types.h"
#include "report/report_stream.h"

namespace kestor {

class DetailReport {
 public:
  /// `plan_name` is the plan report's file name as it was finally opened.
  DetailReport(const PlanParameters& params, std::string_view plan_name, ReportStream& stream)
      : params_(params), plan_name_(plan_name), stream_(stream) {}
  DetailReport(const DetailReport&) = delete;
  DetailReport& operator=(const DetailReport&) = delete;

  /// The header block; at a page break of the plan report it continues the
  /// line of the last row.
  void write_header();
  /// The two rows of sample size 1, worked out from the parameters.
  void write_opening_rows();
  void write_row(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn, int16_t hii,
                 int16_t zpw);
  /// The closing line break.
  void end_report();

 private:
  const PlanParameters& params_;
  std::string_view plan_name_;
  ReportStream& stream_;
  /// The text of the last ratio written, by the bits of the double: long
  /// runs repeat one ratio over many rows (0 and the infinite one above all).
  uint64_t cached_bits_ = 0;
  std::size_t cached_length_ = 0;
  char cached_text_[kFixedCapacity];
};

}  // namespace kestor
