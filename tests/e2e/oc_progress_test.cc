// kestor-oc at a terminal: a run that takes more than a second shows its
// progress on standard error, and erases the bar before the summary.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {
namespace {

/// The first CPU this process may run on, as taskset names it.
std::string first_allowed_cpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &set)) return std::to_string(cpu);
    }
  }
  return "0";
}

TEST(OcProgressTest, LongRunShowsABarAtATerminal) {
  ScratchDir dir;
  // Every k of Wald's plan of a lot of 9000 whose K1 and K2 lie close, on
  // one core: about three seconds of evaluation in an optimised build,
  // however many cores the machine has.
  PtyOptions options;
  options.program = "/usr/bin/taskset";
  options.args = {"-c",
                  first_allowed_cpu(),
                  KESTOR_OC_BINARY,
                  "--design",
                  "sprt",
                  "9000",
                  "4400",
                  "4500",
                  "0.95",
                  "0.90"};
  PtySession s(dir.work(), options);
  ASSERT_TRUE(s.wait_for("] ", 60000));
  ASSERT_TRUE(s.wait_for(" left\x1b[K", 60000));
  ASSERT_TRUE(s.wait_for("\r\x1b[KLot size N = 9000", 300000));
  EXPECT_EQ(s.wait_exit(60000), 0);
  const std::string& screen = s.screen();
  const std::size_t bar = screen.find("\r");
  ASSERT_NE(bar, std::string::npos);
  EXPECT_TRUE(screen.compare(bar, 8, "\rdesign ") == 0 ||
              screen.compare(bar, 12, "\revaluation ") == 0)
      << screen.substr(bar, 40);
  // Nothing after the summary's start redraws the bar.
  EXPECT_EQ(screen.find("\x1b[K", screen.find("Lot size")), std::string::npos);
}

}  // namespace
}  // namespace kestor::e2e
