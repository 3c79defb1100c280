// The plan report: the table of sample size, acceptance number and rejection
// number that an inspector works from, compacted to the sample sizes at which
// the numbers change and those just before them, and paged at 30 rows under a
// header that repeats the plan's parameters.
#pragma once

#include <cstdint>

#include "engine/plan_types.h"
#include "report/detail_report.h"
#include "report/report_stream.h"

namespace kestor {

class PlanReport {
 public:
  /// Rows after which a page is full.
  static constexpr int16_t kRowsPerPage = 30;

  /// `detail` is the open detail report, or null when there is none; it gets
  /// a fresh header with every page header of this report.
  PlanReport(const PlanParameters& params, const PlanState& state, ReportStream& stream,
             DetailReport* detail)
      : params_(params), state_(state), stream_(stream), detail_(detail) {}
  PlanReport(const PlanReport&) = delete;
  PlanReport& operator=(const PlanReport&) = delete;

  /// Starts page 1 and writes its header.
  void begin_report();
  /// Decides which rows the sample size just finished brings, records its
  /// values and turns the page when it is full.
  void after_sample_size();
  /// The current sample size's row, unless it has one, then the closing line break.
  void end_report();

  int16_t page() const { return page_; }
  int16_t rows_on_page() const { return rows_on_page_; }

 private:
  void write_header();
  void write_current_row();
  void write_previous_row();
  void write_row(int16_t n, int16_t lan, int16_t maxlan, int16_t srn, int16_t minsrn);

  const PlanParameters& params_;
  const PlanState& state_;
  ReportStream& stream_;
  DetailReport* detail_;

  int16_t page_ = 0;
  int16_t rows_on_page_ = 0;
  int16_t last_row_n_ = 0;
  int16_t prev_n_ = 0;
  int16_t prev_lan_ = 0;
  int16_t prev_srn_ = 0;
  int16_t prev_maxlan_ = 0;
  int16_t prev_minsrn_ = 0;
};

}  // namespace kestor
