// Ctrl-C at a terminal: the prompt, ESC to finish with what has been
// written, any other key to go on as if nothing had happened.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/golden.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/report_lines.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::closing_messages;
using testing::kContinueKey;
using testing::kInterruptPrompt;
using testing::kQuestions;
using testing::kStartKey;

/// Ctrl-Q: the terminal lets output flow again after Ctrl-S.
constexpr std::string_view kCtrlQ = "\x11";

/// Goes through the explanation and the dialogue with `answers` typed one
/// at each question; the program then waits for the start key.
::testing::AssertionResult answer_dialogue(PtySession& s, const std::string_view (&answers)[5]) {
  if (auto r = s.wait_for(kContinueKey); !r) return r;
  if (auto r = s.press("k"); !r) return r;
  for (int i = 0; i < 5; ++i) {
    if (auto r = s.wait_for(kQuestions[i]); !r) return r;
    if (auto r = s.type(answers[i]); !r) return r;
  }
  return s.wait_for(kStartKey);
}

/// `screen` without the terminal's echo of Ctrl-C, which may land before or
/// after the program's text of the moment.
std::string without_echo_of_ctrl_c(std::string screen) {
  for (std::size_t at; (at = screen.find("^C")) != std::string::npos;) screen.erase(at, 2);
  return screen;
}

/// How often the prompt continues a line "\rSample Size = <n>." on `screen`.
std::size_t prompts_after_sample_size(std::string_view screen) {
  constexpr std::string_view kLine = "\rSample Size = ";
  constexpr std::string_view kPrompt = ". ...Hit ESC";
  std::size_t n = 0;
  for (std::size_t at = screen.find(kLine); at != std::string_view::npos;
       at = screen.find(kLine, at + 1)) {
    const std::size_t digits = at + kLine.size();
    const std::size_t end = screen.find_first_not_of("0123456789", digits);
    if (end != std::string_view::npos && end > digits && screen.substr(end).starts_with(kPrompt)) {
      ++n;
    }
  }
  return n;
}

std::string padded(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%5d", value);
  return text;
}

TEST(InterruptTest, EscDuringEndlessCalculationKeepsCompleteReports) {
  // A is about 90000, beyond the infinite ratio: the plan never completes.
  constexpr std::string_view kAnswers[] = {"50\n", "2\n", "10\n", "0.99999\n", "0.90\n"};
  ScratchDir dir;
  // The screen is to keep the sample size that the program shows at the
  // moment of the Ctrl-C.
  PtyOptions options;
  options.keep_output_at_ctrl_c = true;
  PtySession s(dir.work(), options);
  ASSERT_TRUE(answer_dialogue(s, kAnswers));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for("\rSample Size = 100."));
  s.send(kCtrlC);
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));

  // The prompt continues the line of the sample size in progress.
  const std::size_t prompt_at = s.cursor() - kInterruptPrompt.size();
  const std::size_t line_at = s.screen().rfind("\rSample Size = ", prompt_at);
  ASSERT_NE(line_at, std::string::npos);
  int n = 0;
  char dot = 0;
  ASSERT_EQ(std::sscanf(s.screen().c_str() + line_at, "\rSample Size = %d%c", &n, &dot), 2);
  ASSERT_EQ(dot, '.');
  const std::string shown = without_echo_of_ctrl_c(s.screen().substr(line_at, prompt_at - line_at));
  EXPECT_EQ(shown, "\rSample Size = " + std::to_string(n) + ".") << escaped(shown);
  EXPECT_GT(n, 100);

  ASSERT_TRUE(s.press(kEscape));
  const std::string closing = closing_messages("kestor.out", "kestor.dtl");
  ASSERT_TRUE(s.wait_for(closing));
  EXPECT_TRUE(same_bytes(s.screen_after(prompt_at + kInterruptPrompt.size()), closing));
  ASSERT_TRUE(s.press("k"));
  EXPECT_EQ(s.wait_exit(), 0);

  // The plan report closes with the row of sample size n, without the
  // abort note. The Ctrl-C is taken as the sample size is shown, when only
  // its ratio for no nonconforming item has been judged: from sample size
  // 41 on that ratio is 0, which accepts 0, and nothing rejects yet.
  const std::string plan = read_file(dir.in_work("kestor.out")).value_or("");
  char last_row[32];
  std::snprintf(last_row, sizeof last_row, " %5d     0     *", n);
  EXPECT_EQ(last_line(plan), last_row);
  EXPECT_FALSE(plan.ends_with("\r\n\r\n"));
  EXPECT_EQ(plan.find("Aborted"), std::string::npos);
  // Every sample size from 58 on brings a row, n - 1 among them.
  EXPECT_NE(plan.find("\r\n " + padded(n - 1) + " "), std::string::npos);

  // The detail report ends with the last complete row of sample size n - 1
  // (or with the heading of a new page that it filled) and the closing CR LF.
  const std::string detail = read_file(dir.in_work("kestor.dtl")).value_or("");
  std::string line = last_line(detail);
  EXPECT_FALSE(detail.ends_with("\r\n\r\n"));
  if (line == "   def   size   SPR    ... lan  srn    hii  zpw") {
    const std::size_t title = detail.rfind(" Kestor Details for Output File");
    ASSERT_NE(title, std::string::npos);
    line = detail.substr(detail.rfind("\r\n", title) + 2);
    line.resize(line.find(" Kestor Details"));
  }
  EXPECT_TRUE(is_detail_row(line)) << escaped(line);
  EXPECT_EQ(line.size() >= 11 ? line.substr(6, 5) : line, padded(n - 1)) << escaped(line);
}

TEST(InterruptTest, RequestsAnsweredWithOtherKeysChangeNoReport) {
  // Ends at sample size 263 with the word store exhausted.
  const Golden golden = load_golden("abort263");
  ScratchDir dir;
  PtySession s(dir.work());
  ASSERT_TRUE(s.wait_for(kContinueKey));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for(kQuestions[0]));
  ASSERT_TRUE(s.type("3000\n"));

  // A Ctrl-C while an answer is awaited: the question stays open.
  ASSERT_TRUE(s.wait_for(kQuestions[1]));
  ASSERT_TRUE(s.type(kCtrlC));
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));
  ASSERT_TRUE(s.press("c"));
  ASSERT_TRUE(s.type("30\n"));
  ASSERT_TRUE(s.wait_for("\n\tLow Number: K1 = 30"));
  constexpr std::string_view kRest[] = {"300\n", "0.95\n", "0.90\n"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.wait_for(kQuestions[2 + i]));
    ASSERT_TRUE(s.type(kRest[i]));
  }
  ASSERT_TRUE(s.wait_for(kStartKey));

  // The whole calculation takes milliseconds. Ctrl-S before each key holds
  // the program at its next line on the screen, inside the calculation, and
  // the Ctrl-C then arrives there; the terminal lets output flow again at
  // the Ctrl-C.
  constexpr std::string_view kArrowDown = "\x1bOB";
  const std::string_view answers[] = {"n", kArrowUp, kArrowDown};
  s.send(kCtrlS);
  ASSERT_TRUE(s.press("s"));
  for (const std::string_view key : answers) {
    ASSERT_TRUE(s.wait_for_line_mode());
    s.send(kCtrlC);
    ASSERT_TRUE(s.wait_for(kInterruptPrompt));
    s.send(kCtrlS);
    ASSERT_TRUE(s.press(key));
  }
  ASSERT_TRUE(s.wait_for_line_mode());
  s.send(kCtrlQ);

  ASSERT_TRUE(s.wait_for("\rSample Size = 263.\n\n\tAbort at jig = 100."));
  ASSERT_TRUE(s.wait_for(closing_messages("kestor.out", "kestor.dtl")));
  ASSERT_TRUE(s.press("k"));
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(count(s.screen(), kInterruptPrompt), 4u);
  // Three of the prompts continue the line of a sample size.
  const std::string screen = without_echo_of_ctrl_c(s.screen());
  EXPECT_EQ(prompts_after_sample_size(screen), 3u);

  EXPECT_TRUE(same_bytes(read_file(dir.in_work("kestor.out")).value_or("(missing)"), golden.plan));
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work("kestor.dtl")).value_or("(missing)"), golden.detail));
}

TEST(InterruptTest, EscWhileAnswerAwaitedFinishesWithEmptyReports) {
  ScratchDir dir;
  PtySession s(dir.work());
  ASSERT_TRUE(s.wait_for(kContinueKey));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for(kQuestions[0]));
  ASSERT_TRUE(s.type("100\n"));
  ASSERT_TRUE(s.wait_for(kQuestions[1]));
  ASSERT_TRUE(s.type(kCtrlC));
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));
  const std::size_t after_prompt = s.cursor();
  ASSERT_TRUE(s.press(kEscape));

  const std::string closing = closing_messages("kestor.out", "kestor.dtl");
  ASSERT_TRUE(s.wait_for(closing));
  EXPECT_TRUE(same_bytes(s.screen_after(after_prompt), closing));
  ASSERT_TRUE(s.press("k"));
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(read_file(dir.in_work("kestor.out")), "\r\n");
  EXPECT_EQ(read_file(dir.in_work("kestor.dtl")), "\r\n");
}

TEST(InterruptTest, CtrlCAtKeyWaitsIsARequest) {
  ScratchDir dir;
  PtySession s(dir.work());
  ASSERT_TRUE(s.wait_for(kContinueKey));
  ASSERT_TRUE(s.press(kCtrlC));
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));
  const std::size_t after_prompt = s.cursor();
  ASSERT_TRUE(s.press("y"));
  // Answering the prompt is not the keystroke the wait asked for.
  EXPECT_TRUE(s.stays_quiet(300));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for(kQuestions[0]));
  EXPECT_TRUE(s.screen_after(after_prompt).starts_with(kQuestions[0]))
      << escaped(s.screen_after(after_prompt));

  constexpr std::string_view kAnswers[] = {"2\n", "1\n", "2\n", "0.95\n", "0.90\n"};
  for (int i = 1; i < 5; ++i) {
    ASSERT_TRUE(s.type(kAnswers[i - 1]));
    ASSERT_TRUE(s.wait_for(kQuestions[i]));
  }
  ASSERT_TRUE(s.type(kAnswers[4]));
  ASSERT_TRUE(s.wait_for(kStartKey));

  // ESC at the start key's prompt: the search has not begun.
  ASSERT_TRUE(s.press(kCtrlC));
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));
  ASSERT_TRUE(s.press(kEscape));
  ASSERT_TRUE(s.wait_for(closing_messages("kestor.out", "kestor.dtl")));
  EXPECT_EQ(s.screen().find("Sample Size"), std::string::npos);
  // Ctrl-C at the last key wait ends the run like any key, not by the signal.
  ASSERT_TRUE(s.press(kCtrlC));
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(read_file(dir.in_work("kestor.out")), "\r\n");
  EXPECT_EQ(read_file(dir.in_work("kestor.dtl")), "\r\n");
}

}  // namespace
}  // namespace kestor::e2e
