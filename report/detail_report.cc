// Detail report texts.
#include "report/detail_report.h"

#include <cstring>

namespace kestor {

void DetailReport::write_header() {
  const PlanParameters& p = params_;
  stream_.print(" Kestor Details for Output File %s", {plan_name_});
  stream_.print("\n\n Hypergeometric Sampling Plan for N = %d.", {p.N});
  stream_.print("\n\n        H(1): k <= %d.", {p.K1});
  stream_.print("        Alpha = %6.4lf", {1.0 - p.one_minus_alpha});
  stream_.print("\n\n        H(2): k >= %d.", {p.K2});
  stream_.print("        Beta  = %6.4lf", {p.beta});
  stream_.put("\n\n Limits for the Sequential Probability Ratio are : ");
  stream_.print("\n Reject K1  (accept K2)  when SPR >= %lf, and", {p.reject_limit});
  stream_.print("\n Accept K1  (reject K2)  when SPR <= %lf.", {p.accept_limit});
  stream_.put("\n\n    srn = smallest reject number (9999 => NONE.)");
  stream_.put("\n    lan = largest  accept number (  -1 => NONE.) ");
  stream_.put("\n    hii = max number of prime factors in ratios.");
  stream_.put("\n    zpw = power for zero factors in ratios.");
  stream_.put("\n\n   def   size   SPR    ... lan  srn    hii  zpw");
}

void DetailReport::write_opening_rows() {
  const PlanParameters& p = params_;
  const int16_t conforming_k2 = static_cast<int16_t>(p.N - p.K2);
  const int16_t conforming_k1 = static_cast<int16_t>(p.N - p.K1);
  stream_.print("\n    0     1 %8.3lf",
                {static_cast<double>(conforming_k2) / static_cast<double>(conforming_k1)});
  stream_.print("\n    1     1 %8.3lf",
                {static_cast<double>(p.K2) / static_cast<double>(p.K1)});
}

void DetailReport::write_row(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn,
                             int16_t hii, int16_t zpw) {
  // "\n%5d %5d %8.3lf    %5d %5d %5d %4d", assembled field by field: the
  // report has a row for every ratio, hundreds of millions in a long run.
  char row[kFixedCapacity + 64];
  std::size_t n = 0;
  row[n++] = '\r';
  row[n++] = '\n';
  n += format_int(row + n, def, 5);
  row[n++] = ' ';
  n += format_int(row + n, size, 5);
  row[n++] = ' ';
  // Long runs repeat the same few ratios (0 and the infinite one above all).
  if (std::memcmp(&spr, &cached_spr_, sizeof spr) != 0 || cached_length_ == 0) {
    cached_spr_ = spr;
    cached_length_ = format_fixed(cached_text_, spr, 3, 8);
  }
  std::memcpy(row + n, cached_text_, cached_length_);
  n += cached_length_;
  std::memcpy(row + n, "    ", 4);
  n += 4;
  n += format_int(row + n, lan, 5);
  row[n++] = ' ';
  n += format_int(row + n, srn, 5);
  row[n++] = ' ';
  n += format_int(row + n, hii, 5);
  row[n++] = ' ';
  n += format_int(row + n, zpw, 4);
  stream_.put_raw(row, n);
}

void DetailReport::end_report() { stream_.put("\n"); }

}  // namespace kestor
