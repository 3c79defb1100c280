// kestor-oc at a terminal: a run that takes more than a second shows its
// progress on standard error, and erases the bar before the summary.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {
namespace {

TEST(OcProgressTest, LongRunShowsABarAtATerminal) {
  ScratchDir dir;
  // Every k of a lot of 15000 whose K1 and K2 lie close: about two seconds
  // of evaluation in an optimised build.
  PtyOptions options;
  options.program = KESTOR_OC_BINARY;
  options.args = {"15000", "7400", "7500", "0.95", "0.90"};
  PtySession s(dir.work(), options);
  ASSERT_TRUE(s.wait_for("] ", 60000));
  ASSERT_TRUE(s.wait_for(" left\x1b[K", 60000));
  ASSERT_TRUE(s.wait_for("\r\x1b[KLot size N = 15000", 300000));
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
