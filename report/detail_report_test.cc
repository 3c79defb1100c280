#include "report/detail_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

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
                             "\n    1     2    1.063        0  9999     3    1" + header + "\n"));
}

// Rows are assembled in place, most in a fixed layout; each must read as the
// row format read by the general formatter, at every width of every field
// and whatever ratio came before (the last ratio's text is reused).
TEST(DetailReportTest, RowsReadAsTheirFormatAtEveryFieldWidth) {
  struct Row {
    int16_t counts[6];  // def, size, lan, srn, hii, zpw
    double spr;
  };
  std::vector<Row> rows = {
      {{0, 2, -1, 9999, 24, 0}, 0.0},
      {{1, 2, 0, 9999, 24, 1}, 0.0},                 // the same ratio again
      {{-999, 9999, -999, 9999, 9999, -999}, -0.0},  // the ends of 4 columns; -0.0 is not 0.0
      {{5, 6, 3, 4, 5, 6}, 12345.6785},              // a ratio in 9 columns
      {{5, 6, 3, 4, 5, 6}, 1e300},                   // in 305
      {{7, 8, 9, 10, 11, -12}, 0.0005},
  };
  // Each count alone one column wider than 4, at both ends of the range.
  for (int field = 0; field < 6; ++field) {
    for (const int16_t wide : {int16_t{10000}, int16_t{-1000}, int16_t{32767}, int16_t{-32768}}) {
      Row row = {{3, 40, 12, 3, 1228, -12}, 0.5};
      row.counts[field] = wide;
      rows.push_back(row);
    }
  }
  const PlanParameters params = plan_parameters(100, 2, 10, 0.95, 0.90);
  StringSink sink;
  std::string expected;
  {
    ReportStream stream(sink);
    DetailReport report(params, "kestor.out", stream);
    for (const Row& r : rows) {
      const int16_t* c = r.counts;
      report.write_row(c[0], c[1], r.spr, c[2], c[3], c[4], c[5]);
      Text text;
      format_to(text, "\n%5d %5d %8.3lf    %5d %5d %5d %4d",
                {c[0], c[1], r.spr, c[2], c[3], c[4], c[5]});
      expected += std::string(text.view());
    }
  }
  EXPECT_EQ(sink.bytes, crlf(expected));
}

/// A file that takes at most `capacity` bytes, the rest of a write failing
/// as a full disk or the file size limit makes it fail, and that can be cut.
class LimitedFile final : public ByteSink {
 public:
  explicit LimitedFile(std::size_t capacity) : capacity_(capacity) {}
  bool write(const char* data, std::size_t size) override {
    stored_ = std::min(size, capacity_ - bytes.size());
    bytes.append(data, stored_);
    return stored_ == size;
  }
  int error() const override { return ENOSPC; }
  std::size_t stored_before_failure() const override { return stored_; }
  bool truncate(std::size_t size) override {
    bytes.resize(std::min(size, bytes.size()));
    return true;
  }
  std::string bytes;

 private:
  std::size_t capacity_;
  std::size_t stored_ = 0;
};

// Wherever the file fills, it keeps the report up to the end of the last row
// that fitted whole, and nothing after it: no part of a row, no part of a
// header, no closing line break.
TEST(DetailReportTest, FileThatFillsEndsAtItsLastWholeRow) {
  const PlanParameters params = plan_parameters(100, 2, 10, 0.95, 0.90);
  const std::string header = crlf(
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
      "\n\n   def   size   SPR    ... lan  srn    hii  zpw");
  const std::string rows[] = {
      "\r\n    0     1    0.918",
      "\r\n    1     1    5.000",
      "\r\n    0     2    0.500       -1  9999    24    0",
      "\r\n    1     2 12345.679        0     3  1228  -12",
  };
  // The report, and where each of its rows ends.
  const std::string whole = header + rows[0] + rows[1] + rows[2] + header + rows[3] + "\r\n";
  std::vector<std::size_t> row_ends;
  std::size_t at = header.size();
  for (const std::string& row : {rows[0], rows[1], rows[2]}) row_ends.push_back(at += row.size());
  row_ends.push_back(at + header.size() + rows[3].size());

  for (std::size_t capacity = 0; capacity <= whole.size(); ++capacity) {
    SCOPED_TRACE(capacity);
    LimitedFile file(capacity);
    bool failed = false;
    {
      ReportStream stream(file);
      DetailReport report(params, "kestor.out", stream);
      report.write_header();
      report.write_opening_rows();
      report.write_row(0, 2, 0.5, -1, 9999, 24, 0);
      report.write_header();
      report.write_row(1, 2, 12345.6785, 0, 3, 1228, -12);
      report.end_report();
      failed = !stream.flush();
    }
    std::size_t kept = 0;
    for (const std::size_t end : row_ends) {
      if (end <= capacity) kept = end;
    }
    const bool fits = capacity == whole.size();
    EXPECT_EQ(failed, !fits);
    EXPECT_EQ(file.bytes, fits ? whole : whole.substr(0, kept));
  }
}

}  // namespace
}  // namespace kestor
