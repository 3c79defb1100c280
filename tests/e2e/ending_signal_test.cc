// SIGTERM, SIGHUP (the terminal window closed) and SIGQUIT during a long
// calculation: both reports get the ending that ESC at the Ctrl-C prompt
// gives them, the terminal is put back, and the program ends by the signal
// without its closing messages or the exit key wait.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/report_lines.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::kContinueKey;
using testing::kQuestions;
using testing::kStartKey;

/// A is about 90000, beyond the infinite ratio: the plan never completes,
/// and every sample size from 58 on brings a row of the plan report.
constexpr std::string_view kAnswers[] = {"50\n", "2\n", "10\n", "0.99999\n", "0.90\n"};

/// True iff `text` is nothing but "\rSample Size = <n>." lines.
bool only_sample_sizes(std::string_view text) {
  constexpr std::string_view kLine = "\rSample Size = ";
  while (!text.empty()) {
    if (!text.starts_with(kLine)) return false;
    text.remove_prefix(kLine.size());
    const std::size_t end = text.find_first_not_of("0123456789");
    if (end == 0 || end == std::string_view::npos || text[end] != '.') return false;
    text.remove_prefix(end + 1);
  }
  return true;
}

struct EndingCase {
  const char* label;
  int signal_number;
  bool hang_up;  ///< the terminal is closed instead of the signal being sent
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.label; }

const EndingCase kCases[] = {
    {"Sigterm", SIGTERM, false},
    {"Sigquit", SIGQUIT, false},
    {"Sighup", SIGHUP, false},
    {"TerminalClosed", SIGHUP, true},
};

class EndingSignalTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingSignalTest, DuringCalculationClosesReportsAsEscDoes) {
  const EndingCase& c = GetParam();
  ScratchDir dir;
  PtySession s(dir.work());
  struct termios found;
  ASSERT_TRUE(s.modes(&found));
  ASSERT_TRUE(s.wait_for(kContinueKey));
  ASSERT_TRUE(s.press("k"));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(s.wait_for(kQuestions[i]));
    ASSERT_TRUE(s.type(kAnswers[i]));
  }
  ASSERT_TRUE(s.wait_for(kStartKey));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for("\rSample Size = 200."));
  const std::size_t at_signal = s.cursor();
  if (c.hang_up) {
    s.hang_up();
  } else {
    s.send_signal(c.signal_number);
  }
  EXPECT_EQ(s.wait_exit(), 128 + c.signal_number);
  EXPECT_EQ(s.end_signal(), c.signal_number) << "the program exited instead";
  if (!c.hang_up) {
    // Only further sample sizes, no closing messages, no key wait.
    const std::string after(s.screen_after(at_signal));
    EXPECT_TRUE(only_sample_sizes(after)) << escaped(after);
    struct termios now;
    ASSERT_TRUE(s.modes(&now));
    EXPECT_EQ(now.c_lflag, found.c_lflag);
    EXPECT_EQ(now.c_iflag, found.c_iflag);
  }

  // The plan report ends with the row of the sample size under way, n,
  // without the abort note, and its closing line break.
  const std::string plan = read_file(dir.in_work("kestor.out")).value_or("");
  const std::string plan_row = last_line(plan);
  const std::optional<int> last_n = plan_row_sample_size(plan_row);
  ASSERT_TRUE(last_n.has_value()) << escaped(plan_row);
  const int n = *last_n;
  EXPECT_GT(n, 200);
  EXPECT_FALSE(plan.ends_with("\r\n\r\n"));
  EXPECT_EQ(plan.find("Aborted"), std::string::npos);
  char previous_row[32];
  std::snprintf(previous_row, sizeof previous_row, "\r\n %5d ", n - 1);
  EXPECT_NE(plan.find(previous_row), std::string::npos);

  // The detail report ends with the last whole row of sample size n - 1 (or
  // with the heading of a page it begun) and its closing line break.
  const std::string detail = read_file(dir.in_work("kestor.dtl")).value_or("");
  EXPECT_FALSE(detail.ends_with("\r\n\r\n"));
  std::string line = last_line(detail);
  if (line == "   def   size   SPR    ... lan  srn    hii  zpw") {
    const std::size_t title = detail.rfind(" Kestor Details for Output File");
    ASSERT_NE(title, std::string::npos);
    line = detail.substr(detail.rfind("\r\n", title) + 2);
    line.resize(line.find(" Kestor Details"));
  }
  ASSERT_TRUE(is_detail_row(line)) << escaped(line);
  char size_field[16];
  std::snprintf(size_field, sizeof size_field, "%5d", n - 1);
  EXPECT_EQ(line.substr(6, 5), size_field);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace kestor::e2e
