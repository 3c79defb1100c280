// Runs started from a shell as users start them, the signals at their
// default dispositions: the console piped into a reader that stops early,
// and a file size limit set by the shell. Neither may cost a report more
// than the limit itself takes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/e2e/golden.h"
#include "tests/e2e/report_lines.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/shell_run.h"
#include "tests/e2e/text_diff.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::closing_messages;
using testing::kExitKey;
using testing::plan_written_lines;

// abort271: plan report 4070 bytes, detail report 217122, beyond the file
// size limit of `ulimit -f 100` in 512- and in 1024-byte blocks alike.
constexpr char kScenario[] = "abort271";

TEST(ShellLimitsTest, ConsoleReaderThatStopsEarlyLeavesReportsWhole) {
  const Golden golden = load_golden(kScenario);
  ASSERT_TRUE(golden.args.empty());
  ScratchDir dir;
  // head leaves after five lines, during the banner: every later console
  // write meets a pipe without a reader.
  const BatchResult run = run_shell(
      dir, golden.answers, R"({ "$KESTOR" < ../answers; echo $? > ../status; } | head -n 5)");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir.root() + "/status"), "0\n");
  std::size_t fifth_line_end = 0;
  for (int i = 0; i < 5; ++i) fifth_line_end = golden.out.find('\n', fifth_line_end) + 1;
  EXPECT_EQ(run.out, golden.out.substr(0, fifth_line_end));
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work(golden.plan_name)).value_or("(missing)"), golden.plan));
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work(golden.detail_name)).value_or("(missing)"), golden.detail));
}

TEST(ShellLimitsTest, FileSizeLimitOfTheShellIsAFailedWrite) {
  const Golden golden = load_golden(kScenario);
  ScratchDir dir;
  // The limit in bytes as the system holds it, whatever the shell's block.
  const BatchResult run = run_shell(dir, golden.answers,
                                    "ulimit -f 100; grep 'Max file size' /proc/self/limits > "
                                    "../limit; \"$KESTOR\" < ../answers > ../console 2> ../errors; "
                                    "echo $? > ../status");
  ASSERT_EQ(run.status, 0) << run.err;
  unsigned long limit = 0;
  ASSERT_EQ(std::sscanf(read_file(dir.root() + "/limit").value_or("").c_str(), "Max file size %lu",
                        &limit),
            1);
  ASSERT_GT(golden.detail.size(), limit);
  ASSERT_LT(golden.plan.size() + golden.out.size(), limit);

  EXPECT_EQ(read_file(dir.root() + "/status"), "1\n");
  EXPECT_EQ(read_file(dir.root() + "/errors"),
            "\nKESTOR could not write " + golden.detail_name + ": " + std::strerror(EFBIG) + "\n");
  const std::string closing = closing_messages(golden.plan_name, golden.detail_name);
  ASSERT_TRUE(golden.out.ends_with(closing));
  EXPECT_TRUE(same_bytes(read_file(dir.root() + "/console").value_or(""),
                         golden.out.substr(0, golden.out.size() - closing.size()) +
                             plan_written_lines(golden.plan_name) + std::string(kExitKey)));
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work(golden.plan_name)).value_or("(missing)"), golden.plan));
  // The detail report is cut back to its last whole row within the limit.
  EXPECT_TRUE(same_bytes(read_file(dir.in_work(golden.detail_name)).value_or("(missing)"),
                         whole_detail_rows_prefix(golden.detail, limit)));
}

}  // namespace
}  // namespace kestor::e2e
