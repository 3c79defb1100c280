// kestor-oc when the memory runs short, as under a shell's `ulimit -v`: a
// lot whose plan the memory cannot hold ends the run with a message and
// status 1, never an abort; a further lot that does not fit is left off the
// chart, its row says so, and everything else the run makes is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {
namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// A lot whose plan runs to n = N with a window of almost N open counts: some
// gigabytes, far more than the limit.
const Args kHuge = {"2147483647", "2147483646", "2147483647", "0.95", "0.90"};
const Args kSmall = {"100", "2", "10", "0.95", "0.90"};
constexpr rlim_t kLimit = rlim_t{1} << 30;  // 1 GiB of address space

Args operator+(Args head, const Args& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(OcMemoryTest, LotTooLargeForTheMemoryIsAMessageNotAnAbort) {
  // AddressSanitizer reserves terabytes of address space for itself.
  if (sanitized()) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
  BatchOptions limited;
  limited.address_space_limit = kLimit;
  limited.timeout_ms = 120000;
  const std::string note =
      "not enough memory for the plan of N = 2147483647, K1 = 2147483646, K2 = 2147483647 on "
      "this machine\n";

  ScratchDir alone;
  const BatchResult own = run_oc(alone, Args{"--k", "0"} + kHuge, limited);
  EXPECT_EQ(own.status, 1) << own.err;
  EXPECT_EQ(own.err, "kestor-oc: " + note);
  EXPECT_EQ(own.out, "");

  // As a further lot after a small plan: the summary, the CSV and the chart
  // of the small plan are all made.
  ScratchDir dir;
  const Args outputs = {"--csv", dir.in_work("lot.csv"), "--svg", dir.in_work("lot.svg")};
  const BatchResult also = run_oc(dir, outputs + kSmall + Args{"--also"} + kHuge, limited);
  EXPECT_EQ(also.status, 1) << also.err;
  EXPECT_EQ(also.err, "kestor-oc: --also: " + note);
  ScratchDir plain_dir;
  const BatchResult plain = run_oc(plain_dir, kSmall);
  // The further lot's row says that its plan was not made.
  EXPECT_TRUE(also.out.starts_with(plain.out)) << also.out;
  EXPECT_TRUE(
      also.out.ends_with("\nalso 1 not enough memory for its plan\nalso 1: N = 2147483647, "
                         "K1 = 2147483646, K2 = 2147483647, 1-alpha = 0.950000, 1-beta = "
                         "0.900000\n"))
      << also.out;
  EXPECT_GT(fs::file_size(dir.in_work("lot.csv")), 0u);
  EXPECT_GT(fs::file_size(dir.in_work("lot.svg")), 0u);
}

}  // namespace
}  // namespace kestor::e2e
