// Plan report texts, row choice and paging.
#include "report/plan_report.h"

#include "engine/plan.h"

namespace kestor {

void PlanReport::begin_report() {
  page_ = 1;
  rows_on_page_ = 0;
  last_row_n_ = -1;
  // 0 means that no sample size is recorded yet, so after_sample_size() does not compare against
  // values left from before.
  prev_n_ = 0;
  write_header();
}

void PlanReport::write_header() {
  const PlanParameters& p = params_;
  stream_.put("\n____________________________________________________________");
  stream_.print("\n\nHypergeometric Sampling Plan for N = %d,   Page = %d.", {p.N, page_});
  stream_.print("\n\n        H(1): k <= %d.", {p.K1});
  stream_.print("        Alpha = %6.4lf", {1.0 - p.one_minus_alpha});
  stream_.print("\n\n        H(2): k >= %d.", {p.K2});
  stream_.print("        Beta  = %6.4lf", {p.beta});
  stream_.put("\n\n Limits for the Sequential Probability Ratio are : ");
  stream_.print("\n Reject K1  (accept K2)  when SPR >= %lf, and", {p.reject_limit});
  stream_.print("\n Accept K1  (reject K2)  when SPR <= %lf.", {p.accept_limit});
  stream_.put("\n____________________________________________________________");
  stream_.put("\n\n  Samp   Acc   Rej\n");
  if (detail_ != nullptr) detail_->write_header();
}

void PlanReport::write_row(int16_t n, int16_t lan, int16_t maxlan, int16_t srn, int16_t minsrn) {
  const PlanRow row = classic_plan_row(n, lan, maxlan, srn, minsrn);
  stream_.print("\n %5d", {n});
  if (row.acceptance) {
    stream_.print(" %5d", {*row.acceptance});
  } else {
    // Six characters, as many as " %5d" gives a number of up to five digits, keep the columns
    // aligned.
    stream_.put("     *");
  }
  if (row.rejection) {
    stream_.print(" %5d", {*row.rejection});
  } else {
    stream_.put("     *");
  }
  if (state_.aborted != 0) stream_.put(" ...Calculation Aborted.");
  stream_.row_done();
  rows_on_page_ = static_cast<int16_t>(rows_on_page_ + 1);
}

void PlanReport::write_current_row() {
  const PlanState& s = state_;
  // Sample sizes only move forward here: one that already has a row gets no second one, whether a
  // change or end_report() asks for it.
  if (s.n <= last_row_n_) return;
  last_row_n_ = s.n;
  write_row(s.n, s.lan, s.maxlan, s.srn, s.minsrn);
}

void PlanReport::write_previous_row() {
  if (prev_n_ <= last_row_n_) return;
  last_row_n_ = prev_n_;
  write_row(prev_n_, prev_lan_, prev_maxlan_, prev_srn_, prev_minsrn_);
}

// A rise of lan, maxlan or minsrn brings rows, as does a change of srn in either direction; a fall
// of the first three alone does not.
void PlanReport::after_sample_size() {
  const PlanState& s = state_;
  if (prev_n_ == 0) {
    write_current_row();
  } else if (s.lan > prev_lan_ || s.srn != prev_srn_ || s.maxlan > prev_maxlan_ ||
             s.minsrn > prev_minsrn_) {
    // The last sample size with the old values comes first: changes at 13 and 24 give the rows 13,
    // 23 and 24.
    write_previous_row();
    write_current_row();
  }
  prev_n_ = s.n;
  prev_maxlan_ = s.maxlan;
  prev_minsrn_ = s.minsrn;
  prev_lan_ = s.lan;
  prev_srn_ = s.srn;
  // Tested after both rows are out, so a pair is never split between pages: 29 rows plus two make
  // a page of 31.
  if (rows_on_page_ >= kRowsPerPage) {
    rows_on_page_ = 0;
    page_ = static_cast<int16_t>(page_ + 1);
    write_header();
  }
}

void PlanReport::end_report() {
  // A run that stopped inside a sample size has not passed it to after_sample_size(), so its row
  // is written here.
  write_current_row();
  stream_.put("\n");
}

}  // namespace kestor
