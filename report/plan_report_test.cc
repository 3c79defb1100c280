#include "report/plan_report.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/reference_plans.h"
#include "tests/support/test_support.h"

namespace kestor {
namespace {

using testing::crlf;
using testing::StringSink;

const char kHeaderOfLotHundred[] =
    "\n____________________________________________________________"
    "\n\nHypergeometric Sampling Plan for N = 100,   Page = 1."
    "\n\n        H(1): k <= 2.        Alpha = 0.0500"
    "\n\n        H(2): k >= 10.        Beta  = 0.1000"
    "\n\n Limits for the Sequential Probability Ratio are : "
    "\n Reject K1  (accept K2)  when SPR >= 18.000000, and"
    "\n Accept K1  (reject K2)  when SPR <= 0.105263."
    "\n____________________________________________________________"
    "\n\n  Samp   Acc   Rej\n";

class PlanReportTest : public ::testing::Test {
 protected:
  /// One sample size ends with these values.
  void sample(int n, int lan, int srn, int maxlan, int minsrn) {
    state.n = static_cast<int16_t>(n);
    state.lan = static_cast<int16_t>(lan);
    state.srn = static_cast<int16_t>(srn);
    state.maxlan = static_cast<int16_t>(maxlan);
    state.minsrn = static_cast<int16_t>(minsrn);
    report.after_sample_size();
  }
  std::string rows() {
    stream.flush();
    const std::string header = crlf(kHeaderOfLotHundred);
    EXPECT_EQ(sink.bytes.substr(0, header.size()), header);
    return sink.bytes.substr(header.size());
  }

  PlanParameters params = testing::reference_plan("n100").parameters();
  PlanState state;
  StringSink sink;
  ReportStream stream{sink};
  PlanReport report{params, state, stream, nullptr};
};

TEST_F(PlanReportTest, HeaderAndRowsOfLotHundred) {
  report.begin_report();
  // The documented plan, each sample size ending with its numbers.
  for (const testing::KnownRow& row : testing::known_rows(testing::reference_plan("n100"))) {
    const int srn = row.rejection < 0 ? kNoRejection : row.rejection;
    sample(row.n, row.acceptance, srn, row.acceptance < 0 ? 0 : row.acceptance, srn);
  }
  report.end_report();
  EXPECT_EQ(rows(), crlf("\n     2     *     2\n    12     *     2\n    13     *     3"
                         "\n    23     *     3\n    24     0     3\n    37     0     3"
                         "\n    38     1     3\n    52     1     3\n    53     2     3\n"));
}

TEST_F(PlanReportTest, RowChoice) {
  report.begin_report();
  sample(2, -1, 9999, 0, 9999);  // the first sample size always has a row
  sample(3, -1, 9999, 0, 9999);  // nothing changes
  sample(4, 0, 9999, 0, 9999);   // lan rises: rows of 3 and 4
  sample(5, 1, 4, 1, 4);         // changes right after a row: only 5
  sample(6, 0, 4, 0, 3);         // values fall, srn equal: no row
  sample(7, 0, 5, 0, 5);         // srn differs: 6 and 7
  report.end_report();
  EXPECT_EQ(rows(), crlf("\n     2     *     *\n     3     *     *\n     4     0     *"
                         "\n     5     1     4\n     6     0     3\n     7     0     5\n"));
}

TEST_F(PlanReportTest, StarTestsOneFieldAndTheNumberComesFromAnother) {
  report.begin_report();
  sample(2, -1, 7, 3, 2);
  sample(3, 4, 9999, 2, 5);
  state.aborted = 1;
  report.end_report();
  // 3 was written already; nothing more, no abort note.
  EXPECT_EQ(rows(), crlf("\n     2     *     2\n     3     2     *\n"));
}

TEST_F(PlanReportTest, AbortNoteOnTheLastRow) {
  report.begin_report();
  sample(2, -1, 9999, 0, 9999);
  state.n = 3;  // the run ends inside sample size 3
  state.lan = 0;
  state.aborted = 1;
  report.end_report();
  EXPECT_EQ(rows(), crlf("\n     2     *     *\n     3     0     * ...Calculation Aborted.\n"));
}

TEST_F(PlanReportTest, FinishBeforeTheSearchWritesOnlyALineBreak) {
  report.end_report();
  stream.flush();
  EXPECT_EQ(sink.bytes, "\r\n");
}

TEST_F(PlanReportTest, PagesHoldThirtyOrThirtyOneRows) {
  report.begin_report();
  // 29 rows, one per sample size (each raises lan).
  for (int n = 2; n <= 30; ++n) sample(n, n, 9999, n, 9999);
  EXPECT_EQ(report.rows_on_page(), 29);
  sample(31, 31, 9999, 31, 9999);  // the 30th row: the page turns
  EXPECT_EQ(report.page(), 2);
  EXPECT_EQ(report.rows_on_page(), 0);

  // Page 2: 28 rows, then a sample size without change, then one that
  // writes two rows: 30, and the page turns.
  for (int n = 32; n <= 59; ++n) sample(n, n, 9999, n, 9999);
  sample(60, 59, 9999, 59, 9999);
  sample(61, 61, 9999, 61, 9999);
  EXPECT_EQ(report.page(), 3);

  // Page 3: 29 rows, a quiet sample size, then two rows: 31.
  for (int n = 62; n <= 90; ++n) sample(n, n, 9999, n, 9999);
  sample(91, 90, 9999, 90, 9999);
  EXPECT_EQ(report.rows_on_page(), 29);
  sample(92, 92, 9999, 92, 9999);
  EXPECT_EQ(report.page(), 4);
  report.end_report();

  stream.flush();
  const std::string& bytes = sink.bytes;
  // Each page's rows run from its column heading to the next rule line.
  const std::string heading = "\r\n  Samp   Acc   Rej\r\n";
  std::vector<int> counts;
  for (std::size_t at = bytes.find(heading); at != std::string::npos;
       at = bytes.find(heading, at + 1)) {
    const std::size_t from = at + heading.size();
    const std::size_t to = bytes.find("\r\n____", from);
    const std::string page = bytes.substr(from, to == std::string::npos ? to : to - from);
    int rows = 0;
    for (std::size_t p = page.find("\r\n "); p != std::string::npos;
         p = page.find("\r\n ", p + 1)) {
      ++rows;
    }
    counts.push_back(rows);
  }
  EXPECT_EQ(counts, (std::vector<int>{30, 30, 31, 0}));
  EXPECT_NE(bytes.find("Page = 4."), std::string::npos);
  // The plan completed in the call that turned the page: the file ends with
  // the column heading, an empty line and the closing line break.
  EXPECT_EQ(bytes.substr(bytes.size() - heading.size() - 2), heading + "\r\n");
}

TEST_F(PlanReportTest, EveryPageHeaderBringsADetailHeader) {
  StringSink detail_sink;
  ReportStream detail_stream(detail_sink);
  DetailReport detail(params, "lot17.out", detail_stream);
  PlanReport paired(params, state, stream, &detail);
  paired.begin_report();
  for (int n = 2; n <= 32; ++n) {
    state.n = static_cast<int16_t>(n);
    state.lan = state.maxlan = static_cast<int16_t>(n);
    state.srn = state.minsrn = kNoRejection;
    paired.after_sample_size();
  }
  detail_stream.flush();
  const std::string title = " Kestor Details for Output File lot17.out";
  std::size_t copies = 0;
  for (std::size_t at = detail_sink.bytes.find(title); at != std::string::npos;
       at = detail_sink.bytes.find(title, at + 1)) {
    ++copies;
  }
  EXPECT_EQ(paired.page(), 2);
  EXPECT_EQ(copies, 2u);
}

}  // namespace
}  // namespace kestor
