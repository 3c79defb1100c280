// Reports that do not reach their files in full. The closing lines of such a
// report give way to one line on standard error and the run ends with
// status 1; a report written in full is announced as before. A report that
// fails is cut back to its last whole row. The limit is met as a shell's
// `ulimit -f` sets it, SIGXFSZ at its default disposition; it binds root as
// well, so the faults are made the same way in CI.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/golden.h"
#include "tests/e2e/report_lines.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::closing_messages;
using testing::detail_written_lines;
using testing::kExitKey;
using testing::plan_written_lines;

namespace fs = std::filesystem;

/// The line that takes the place of a report's closing lines.
std::string could_not_write(std::string_view name, int error) {
  return "\nKESTOR could not write " + std::string(name) + ": " + std::strerror(error) + "\n";
}

struct WriteFailureCase {
  const char* label;
  const char* scenario;
  /// The largest file the run may write, from the scenario's report sizes;
  /// null: no limit.
  std::size_t (*limit)(const Golden&);
  bool detail_blocked;  ///< a directory stands under the detail report's name
  bool plan_written;
  bool detail_written;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.label; }

/// The first byte of the detail report's second header, which continues the
/// line of the last row before it.
std::size_t second_detail_header(const Golden& g) { return g.detail.find(" Kestor Details", 1); }

// abort263: plan report 1664 bytes, detail report 99724 (more than one
// buffer of 64 KiB, so its first part is written during the calculation),
// its second header at byte 79163. n100: plan report 638 bytes, detail
// report 10090. pages: plan report 2627 bytes, detail report 57871.
const WriteFailureCase kCases[] = {
    // A file may reach the limit exactly.
    {"BothAtLimit", "abort263", [](const Golden& g) { return g.detail.size(); }, false, true, true},
    // Already the first part of the detail report is cut, inside a row.
    {"DetailOverLimit", "abort263", [](const Golden& g) { return g.plan.size(); }, false, true,
     false},
    // The first part reaches the file whole; the rest, written at the
    // finish, is cut inside a row.
    {"DetailCutAfterFirstPart", "abort263", [](const Golden&) { return std::size_t{70000}; }, false,
     true, false},
    // The limit falls in the detail report's second header, or on the last
    // byte of the row before it, or right after that row.
    {"DetailCutInHeader", "abort263", [](const Golden& g) { return second_detail_header(g) + 40; },
     false, true, false},
    {"DetailCutInRowBeforeHeader", "abort263",
     [](const Golden& g) { return second_detail_header(g) - 1; }, false, true, false},
    {"DetailCutAtRowBeforeHeader", "abort263", second_detail_header, false, true, false},
    // Not even the first row fits: both files are left empty.
    {"BothCutInFirstHeader", "n100", [](const Golden&) { return std::size_t{300}; }, false, false,
     false},
    // Only the last byte of the detail report, written at the finish, fails.
    {"DetailOneByteOver", "abort263", [](const Golden& g) { return g.detail.size() - 1; }, false,
     true, false},
    // Only the closing line break of the plan report fails.
    {"BothOverLimit", "n100", [](const Golden& g) { return g.plan.size() - 1; }, false, false,
     false},
    {"PlanOverLimitWithoutDetail", "n100", [](const Golden& g) { return g.plan.size() - 1; }, true,
     false, false},
    // The limit falls inside the plan report's rows and its page headers.
    {"PlanCutInRow", "pages", [](const Golden& g) { return g.plan.size() / 2; }, true, false,
     false},
    {"PlanCutInHeader", "pages", [](const Golden& g) { return g.plan.find("Page = 2.") + 1; }, true,
     false, false},
    {"PlanCutInFirstHeader", "n100", [](const Golden&) { return std::size_t{100}; }, true, false,
     false},
};

/// The longest prefix of the plan report `plan`, at most `limit` bytes, that
/// ends at the end of a row (see doc/plan-report.md for the row's layout).
std::string whole_rows_prefix(const std::string& plan, std::size_t limit) {
  std::size_t end = 0;
  for (std::size_t start = 0; start < plan.size();) {
    std::size_t stop = plan.find("\r\n", start);
    if (stop == std::string::npos) stop = plan.size();
    if (stop > limit) break;
    if (plan_row_sample_size(std::string_view(plan).substr(start, stop - start))) end = stop;
    start = stop + 2;
  }
  return plan.substr(0, end);
}

class ReportWriteFailureTest : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(ReportWriteFailureTest, FailedReportIsReportedNotAnnounced) {
  const WriteFailureCase& c = GetParam();
  const Golden golden = load_golden(c.scenario);
  ScratchDir dir;
  if (c.detail_blocked) fs::create_directory(dir.in_work(golden.detail_name));
  BatchOptions options;
  options.file_size_limit = c.limit(golden);
  options.ignore_sigxfsz = false;
  const BatchResult run = run_without_terminal(dir, golden.answers, golden.args, options);

  const bool detail_open = !c.detail_blocked;
  std::string closing;
  std::string errors;
  if (c.plan_written) {
    closing += plan_written_lines(golden.plan_name);
  } else {
    errors += could_not_write(golden.plan_name, EFBIG);
  }
  if (detail_open && c.detail_written) {
    closing += detail_written_lines(golden.detail_name);
  } else if (detail_open) {
    errors += could_not_write(golden.detail_name, EFBIG);
  }
  closing += kExitKey;
  const std::string full_closing = closing_messages(golden.plan_name, golden.detail_name);
  ASSERT_TRUE(golden.out.ends_with(full_closing));
  const std::string expected_out =
      golden.out.substr(0, golden.out.size() - full_closing.size()) + closing;

  if (c.detail_blocked) {
    errors.insert(
        0, "KESTOR could not open " + golden.detail_name + ": " + std::strerror(EISDIR) + "\n");
  }
  EXPECT_EQ(run.status, errors.empty() ? 0 : 1);
  EXPECT_EQ(run.err, errors);
  EXPECT_TRUE(same_bytes(run.out, expected_out));

  // A report that fits is whole; one that does not holds its whole rows
  // that fitted.
  const std::optional<std::string> plan = read_file(dir.in_work(golden.plan_name));
  const std::optional<std::string> detail = read_file(dir.in_work(golden.detail_name));
  if (c.plan_written) {
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(same_bytes(*plan, golden.plan)) << golden.plan_name;
  } else {
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(same_bytes(*plan, whole_rows_prefix(golden.plan, *options.file_size_limit)));
  }
  if (detail_open && c.detail_written) {
    ASSERT_TRUE(detail.has_value());
    EXPECT_TRUE(same_bytes(*detail, golden.detail)) << golden.detail_name;
  } else if (detail_open) {
    ASSERT_TRUE(detail.has_value());
    // Every row of the whole report is read as one: only its closing line
    // break follows the last.
    ASSERT_EQ(whole_detail_rows_prefix(golden.detail, golden.detail.size()).size(),
              golden.detail.size() - 2);
    EXPECT_TRUE(
        same_bytes(*detail, whole_detail_rows_prefix(golden.detail, *options.file_size_limit)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportWriteFailureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WriteFailureCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace kestor::e2e
