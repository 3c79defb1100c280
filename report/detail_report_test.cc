#include "report/detail_report.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace kestor {
namespace {

using testing::crlf;
using testing::plan_parameters;
using testing::StringSink;

TEST(DetailReportTest, HeaderOpeningRowsAndRows) {
  const PlanParameters params = plan_parameters(100, 2, 10, 0.95, 0.90);
  StringSink sink;
  {
    ReportStream stream(sink);
    DetailReport report(params, "kestor.out", stream);
    report.write_header();
    report.write_opening_rows();
    report.write_row(0, 2, 90 / 98.0 * (89 / 97.0), -1, 9999, 24, 0);
    report.write_row(3, 40, 12345.6785, 12, 3, 1228, -12);
    report.write_row(1, 2, 1.0625, 0, 9999, 3, 1);
    report.write_header();
    report.end_report();
  }
  const std::string header =
      " Kestor Details for Output File kestor.out"
      "\n\n Hypergeometric Sampling Plan for N = 100."
      "\n\n        H(1): k <= 2.        Alpha = 0.0500"
      "\n\n        H(2): k >= 10.        Beta  = 0.1000"
      "\n\n Limits for the Sequential Probability Ratio are : "
      "\n Reject K1  (accept K2)  when SPR >= 18.000000, and"
      "\n Accept K1  (reject K2)  when SPR <= 0.105263."
      "\n\n    srn = smallest reject number (9999 => NONE.)"
      "\n    lan = largest  accept number (  -1 => NONE.) "
      "\n    hii = max number of prime factors in ratios."
      "\n    zpw = power for zero factors in ratios."
      "\n\n   def   size   SPR    ... lan  srn    hii  zpw";
  // 90/98 = 0.918..., 10/2 = 5; 8010/9506 = 0.8426...; 12345.6785 is not
  // exact in binary but its 16-digit form is 12345.67850000000, which rounds
  // half up to .679; 1.0625 rounds half up to 1.063.
  EXPECT_EQ(sink.bytes, crlf(header + "\n    0     1    0.918\n    1     1    5.000" +
                             "\n    0     2    0.843       -1  9999    24    0" +
                             "\n    3    40 12345.679       12     3  1228  -12" +
                             "\n    1     2    1.063        0  9999     3    1" + header +
                             "\n"));
}

}  // namespace
}  // namespace kestor
