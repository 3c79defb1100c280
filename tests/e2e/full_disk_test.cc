// A disk that the detail report fills. The plan report reaches its file row
// by row, so the rows made before the disk filled stay; the row whose write
// failed, and all after it, are left out, the file ending at a row's end.
// The detail report is cut back to the end of its last whole row as well.
// The run goes on to its end and says on standard error which reports could
// not be written. The disk is a small tmpfs, which needs root; without it
// the tests are skipped (the cut at a row's end is also tested under a file
// size limit in report_write_failure_test.cc).
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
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
using testing::kExitKey;
using testing::plan_written_lines;

/// Bytes of the 64 KiB disk that a report can have: tmpfs counts whole
/// pages of 4 KiB, and the plan report, written first, takes one.
constexpr std::size_t kDiskBytes = 64 * 1024;
constexpr std::size_t kPageBytes = 4096;

/// A tmpfs of 64 KiB mounted on a directory while the object lives.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    error_ = errno;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  std::string path_;
  bool mounted_ = false;
  int error_ = 0;
};

/// A plan that never completes (A is about 90000): the run goes on to
/// sample size 32767, its detail report far beyond 64 KiB, its plan report
/// beyond the one page of memory that tmpfs gives it before the detail
/// report takes the rest.
constexpr char kEndless[] = "50\n2\n10\n0.99999\n0.90\n";

/// The plan report's page header, from its documented layout and the
/// limits A = (1 - beta) / alpha and B = beta / (1 - alpha).
std::string page_header(int page) {
  const double one_minus_alpha = 0.99999;
  const double alpha = 1.0 - one_minus_alpha;
  const double beta = 1.0 - 0.90;
  char limits[200];
  std::snprintf(limits, sizeof limits,
                "\r\n Reject K1  (accept K2)  when SPR >= %f, and"
                "\r\n Accept K1  (reject K2)  when SPR <= %f.",
                0.90 / alpha, beta / one_minus_alpha);
  char risks[200];
  std::snprintf(risks, sizeof risks,
                "\r\n\r\n        H(1): k <= 2.        Alpha = %6.4f"
                "\r\n\r\n        H(2): k >= 10.        Beta  = %6.4f",
                alpha, beta);
  const std::string rule = "____________________________________________________________";
  return "\r\n" + rule +
         "\r\n\r\nHypergeometric Sampling Plan for N = 50,   Page = " + std::to_string(page) + "." +
         risks + "\r\n\r\n Limits for the Sequential Probability Ratio are : " + limits + "\r\n" +
         rule + "\r\n\r\n  Samp   Acc   Rej\r\n";
}

TEST(FullDiskTest, DetailReportFillingTheDiskLeavesThePlanRowsMadeBefore) {
  ScratchDir dir;
  SmallDisk disk(dir.work());
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to mount: " << std::strerror(disk.error());

  // The whole run takes half a minute optimised, several under the
  // sanitizers.
  const BatchResult run = run_without_terminal(dir, kEndless, {}, 10 * 60 * 1000);
  EXPECT_EQ(run.status, 1);
  const std::string no_space = std::strerror(ENOSPC);
  EXPECT_EQ(run.err, "\nKESTOR could not write kestor.out: " + no_space +
                         "\n\nKESTOR could not write kestor.dtl: " + no_space + "\n");
  EXPECT_TRUE(run.out.ends_with("\rSample Size = 32767.\n\n\tAbort at sample size 32767." +
                                std::string(kExitKey)))
      << escaped(run.out.substr(run.out.size() - 200));

  const std::string plan = read_file(dir.in_work("kestor.out")).value_or("");
  const std::string header = page_header(1);
  ASSERT_TRUE(plan.starts_with(header)) << escaped(plan.substr(0, header.size()));
  EXPECT_LE(plan.size(), 4096u);
  // Whole rows after the header, the sample sizes rising, a page header
  // after every 30 rows, the last row without the line break that would
  // begin the next.
  int rows = 0;
  int page = 1;
  int last_n = 1;
  std::size_t at = header.size();
  while (at < plan.size()) {
    if (rows == 30 * page) {
      const std::string next = page_header(++page);
      if (plan.compare(at, next.size(), next) != 0) break;
      at += next.size();
      continue;
    }
    if (plan.compare(at, 2, "\r\n") != 0) break;
    const std::size_t end = std::min(plan.find("\r\n", at + 2), plan.size());
    const std::optional<int> n =
        plan_row_sample_size(std::string_view(plan).substr(at + 2, end - at - 2));
    if (!n) break;
    EXPECT_GT(*n, last_n);
    last_n = *n;
    ++rows;
    at = end;
  }
  EXPECT_EQ(at, plan.size()) << "not a row: " << escaped(plan.substr(at));
  // The rows of more than a page had been made when the detail report
  // filled the disk.
  EXPECT_GT(rows, 30);

  // The detail report holds its header and whole rows, most of the disk.
  const std::string detail = read_file(dir.in_work("kestor.dtl")).value_or("");
  EXPECT_TRUE(detail.starts_with(" Kestor Details for Output File kestor.out\r\n"));
  EXPECT_GT(detail.size(), kDiskBytes - 4 * kPageBytes);
  EXPECT_TRUE(same_bytes(detail, whole_detail_rows_prefix(detail, detail.size())));
}

// Runs whose plan report fits in the page it has on the disk and whose
// detail report does not fit in the rest: abort263 (plan report 1664 bytes,
// detail report 99724) and abort271 (4070 and 217122). The plan report is
// whole, the detail report its rows up to the last one that fitted.
class DetailOverDiskTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DetailOverDiskTest, DetailReportIsCutToItsWholeRows) {
  const Golden golden = load_golden(GetParam());
  ScratchDir dir;
  SmallDisk disk(dir.work());
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs to mount: " << std::strerror(disk.error());
  ASSERT_LE(golden.plan.size(), kPageBytes);
  ASSERT_GT(golden.detail.size(), kDiskBytes);

  const BatchResult run = run_without_terminal(dir, golden.answers, golden.args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "\nKESTOR could not write " + golden.detail_name + ": " + std::strerror(ENOSPC) + "\n");
  const std::string closing = closing_messages(golden.plan_name, golden.detail_name);
  ASSERT_TRUE(golden.out.ends_with(closing));
  EXPECT_TRUE(same_bytes(run.out, golden.out.substr(0, golden.out.size() - closing.size()) +
                                      plan_written_lines(golden.plan_name) +
                                      std::string(kExitKey)));
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work(golden.plan_name)).value_or("(missing)"), golden.plan));

  // What the disk took of the detail report, cut back to its last whole row.
  const std::string detail = read_file(dir.in_work(golden.detail_name)).value_or("");
  EXPECT_GT(detail.size(), kDiskBytes - 4 * kPageBytes);
  EXPECT_LE(detail.size(), kDiskBytes - kPageBytes);
  EXPECT_TRUE(same_bytes(detail, whole_detail_rows_prefix(golden.detail, detail.size())));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DetailOverDiskTest, ::testing::Values("abort263", "abort271"));

}  // namespace
}  // namespace kestor::e2e
