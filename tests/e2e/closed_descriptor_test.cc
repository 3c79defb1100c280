// Runs started with standard descriptors closed. A report file must not take
// the place of one of them, or console text would land in it: the reports
// are exactly those of an ordinary run.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/golden.h"
#include "tests/e2e/report_lines.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::closing_messages;
using testing::kExitKey;
using testing::plan_written_lines;

struct ClosedCase {
  const char* label;
  /// With standard input closed every answer fails, as with the answer
  /// "abc": scenario "garbage".
  const char* scenario;
  bool close_stdin;
  bool close_stdout;
  bool close_stderr;
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.label; }

const ClosedCase kCases[] = {
    {"Stdout", "n100", false, true, false},
    {"Stdin", "garbage", true, false, false},
    {"StdinAndStdout", "garbage", true, true, false},
    {"All", "garbage", true, true, true},
};

void expect_reports(const ScratchDir& dir, const Golden& golden) {
  EXPECT_EQ(list_dir(dir.work()), (std::vector<std::string>{"kestor.dtl", "kestor.out"}));
  EXPECT_TRUE(same_bytes(read_file(dir.in_work("kestor.out")).value_or("(missing)"), golden.plan));
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work("kestor.dtl")).value_or("(missing)"), golden.detail));
}

class ClosedDescriptorTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptorTest, ReportsAsInOrdinaryRun) {
  const ClosedCase& c = GetParam();
  const Golden golden = load_golden(c.scenario);
  ASSERT_TRUE(golden.args.empty());
  ScratchDir dir;
  BatchOptions options;
  options.close_stdin = c.close_stdin;
  options.close_stdout = c.close_stdout;
  options.close_stderr = c.close_stderr;
  const BatchResult run = run_without_terminal(dir, golden.answers, {}, options);

  EXPECT_EQ(run.status, 0);
  if (!c.close_stdout) {
    EXPECT_TRUE(same_bytes(run.out, golden.out));
  }
  EXPECT_EQ(run.out.empty(), c.close_stdout);
  EXPECT_EQ(run.err, "");
  expect_reports(dir, golden);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedDescriptorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClosedCase>& info) {
                           return std::string(info.param.label);
                         });

// The message of a failed write has nowhere to go; it must not go into the
// plan report, which would then stand where standard error was.
TEST(ClosedDescriptorTest, StderrClosedWhenDetailCannotBeWritten) {
  const Golden golden = load_golden("abort263");
  ScratchDir dir;
  BatchOptions options;
  options.close_stderr = true;
  options.file_size_limit = golden.plan.size();
  const BatchResult run = run_without_terminal(dir, golden.answers, {}, options);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const std::string closing = closing_messages("kestor.out", "kestor.dtl");
  ASSERT_TRUE(golden.out.ends_with(closing));
  EXPECT_TRUE(same_bytes(run.out, golden.out.substr(0, golden.out.size() - closing.size()) +
                                      plan_written_lines("kestor.out") + std::string(kExitKey)));
  EXPECT_TRUE(same_bytes(read_file(dir.in_work("kestor.out")).value_or("(missing)"), golden.plan));
  EXPECT_EQ(read_file(dir.in_work("kestor.dtl")),
            whole_detail_rows_prefix(golden.detail, golden.plan.size()));
}

}  // namespace
}  // namespace kestor::e2e
