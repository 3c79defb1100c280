// SIGTERM, SIGHUP (the terminal window closed) and SIGQUIT during a long
// calculation: both reports get the ending that ESC at the Ctrl-C prompt
// gives them, the terminal is put back, and the program ends by the signal
// without its closing messages or the exit key wait.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <string_view>

#include "tests/e2e/console_text.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {
namespace {

/// A is about 90000, beyond the infinite ratio: the plan never completes,
/// and every sample size from 58 on brings a row of the plan report.
constexpr std::string_view kAnswers[] = {"50\n", "2\n", "10\n", "0.99999\n", "0.90\n"};

/// The last line of `text` without its CR LF; `text` must end with one.
std::string last_line(const std::string& text) {
  if (!text.ends_with("\r\n")) return "(no CR LF at the end)";
  const std::size_t end = text.size() - 2;
  const std::size_t start = text.rfind("\r\n", end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 2, end - start - 2);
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
    EXPECT_TRUE(std::regex_match(after, std::regex(R"((\rSample Size = \d+\.)*)")))
        << escaped(after);
    struct termios now;
    ASSERT_TRUE(s.modes(&now));
    EXPECT_EQ(now.c_lflag, found.c_lflag);
    EXPECT_EQ(now.c_iflag, found.c_iflag);
  }

  // The plan report ends with the row of the sample size under way, n,
  // without the abort note, and its closing line break.
  const std::string plan = read_file(dir.in_work("kestor.out")).value_or("");
  int n = 0;
  char rest = 0;
  const std::string plan_row = last_line(plan);
  ASSERT_EQ(std::sscanf(plan_row.c_str(), " %5d     0     *%c", &n, &rest), 1)
      << escaped(plan_row);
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
  const std::regex row(
      R"(^[ \d-]{5} ([ \d]{5}) [ \d]{4,}\.\d{3}    [ \d-]{5} [ \d]{5} [ \d]{5} [ \d-]{4}$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, row)) << escaped(line);
  EXPECT_EQ(std::stoi(m[1].str()), n - 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace kestor::e2e
