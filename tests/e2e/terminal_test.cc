// Runs at a terminal: the answers typed at the prompts or read from a file,
// the key waits answered with keystrokes that the program must wait for and
// must not echo.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/golden.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/e2e/text_diff.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::closing_messages;
using testing::kAcceptanceWarning;
using testing::kContinueKey;
using testing::kExitKey;
using testing::kLimitsHeading;
using testing::kQuestions;
using testing::kStartKey;

/// The key waits are checked to hold the program this long.
constexpr int kQuietMs = 300;

constexpr std::string_view kPlan100Answers[] = {"100\n", "2\n", "10\n", "0.95\n", "0.90\n"};

/// `out` of a run without a terminal as a terminal shows it when
/// `answers[i]` is typed at question i: each answer is echoed after its
/// question, and nothing else is.
std::string with_echoes(std::string out, const std::string_view (&answers)[5]) {
  std::size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    at = out.find(kQuestions[i], at);
    if (at == std::string::npos) return "(question " + std::to_string(i + 1) + " missing)";
    at += kQuestions[i].size();
    out.insert(at, answers[i]);
    at += answers[i].size();
  }
  return out;
}

void expect_reports(const ScratchDir& dir, const Golden& golden) {
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work(golden.plan_name)).value_or("(missing)"), golden.plan))
      << golden.plan_name;
  EXPECT_TRUE(
      same_bytes(read_file(dir.in_work(golden.detail_name)).value_or("(missing)"), golden.detail))
      << golden.detail_name;
}

TEST(TerminalTest, PlanOfHundredTypedAtThePrompts) {
  const Golden golden = load_golden("n100");
  ScratchDir dir;
  PtySession s(dir.work());

  ASSERT_TRUE(s.wait_for(kContinueKey));
  EXPECT_TRUE(s.stays_quiet(kQuietMs));
  ASSERT_TRUE(s.press("k"));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(s.wait_for(kQuestions[i]));
    ASSERT_TRUE(s.type(kPlan100Answers[i]));
  }
  ASSERT_TRUE(s.wait_for(kStartKey));
  EXPECT_TRUE(s.stays_quiet(kQuietMs));
  ASSERT_TRUE(s.press(" "));
  ASSERT_TRUE(s.wait_for("\rSample Size = 53."));
  ASSERT_TRUE(s.wait_for(closing_messages("kestor.out", "kestor.dtl")));
  EXPECT_TRUE(s.stays_quiet(kQuietMs));
  ASSERT_TRUE(s.press("q"));
  EXPECT_EQ(s.wait_exit(), 0);

  // The whole screen: the keystrokes left no trace, the answers their echo.
  EXPECT_TRUE(same_bytes(s.screen(), with_echoes(golden.out, kPlan100Answers)));
  expect_reports(dir, golden);
}

TEST(TerminalTest, AnswersFromFileKeysFromTerminal) {
  const Golden golden = load_golden("n100");
  ScratchDir dir;
  const std::string answers = dir.root() + "/answers";
  write_file(answers, "100 2 10 0.95 0.90\n");
  PtyOptions options;
  options.stdin_path = answers;
  PtySession s(dir.work(), options);

  // Each key wait holds the run although standard input has answers ready.
  ASSERT_TRUE(s.wait_for(kContinueKey));
  EXPECT_TRUE(s.stays_quiet(kQuietMs));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for(kStartKey));
  EXPECT_TRUE(s.stays_quiet(kQuietMs));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for(kExitKey));
  EXPECT_TRUE(s.stays_quiet(kQuietMs));
  ASSERT_TRUE(s.press("k"));
  EXPECT_EQ(s.wait_exit(), 0);

  EXPECT_TRUE(same_bytes(s.screen(), golden.out));
  expect_reports(dir, golden);
}

TEST(TerminalTest, AnswerThatIsNoNumberAnswersEveryQuestion) {
  ScratchDir dir;
  PtySession s(dir.work());
  ASSERT_TRUE(s.wait_for(kContinueKey));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for(kQuestions[0]));
  const std::size_t typed_at = s.cursor();
  ASSERT_TRUE(s.type("abc\n"));

  // The text left unread fails every later question, which then reads
  // nothing and does not wait: N 2, K1 1, K2 2, both probabilities 0.5 with
  // one warning, A = B = 1.
  const std::string expected =
      std::string("abc\n") + "\n\tLot Size: N = 2" + std::string(kQuestions[1]) +
      "\n\tLow Number: K1 = 1" + std::string(kQuestions[2]) + "\n\tHigh Number: K2 = 2" +
      std::string(kQuestions[3]) + std::string(kAcceptanceWarning) + "\n\t1-alpha = 0.500000" +
      std::string(kQuestions[4]) + "\n\t1-beta  = 0.500000" + std::string(kLimitsHeading) +
      "\n\n Reject K1 (accept K2) when SPR >= 1.000000, and"
      "\n\n Accept K1 (reject K2) when SPR <= 1.000000.\n"
      "\n\n During execution, use Ctrl-C or Ctrl-Break for Halt & Save Options...\n\n"
      "                   " +
      std::string(kStartKey);
  ASSERT_TRUE(s.wait_for(kStartKey));
  EXPECT_TRUE(same_bytes(s.screen_after(typed_at), expected));

  // With A = B = 1 the plan completes at the first sample size.
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for(kExitKey));
  EXPECT_TRUE(same_bytes(s.screen_after(typed_at + expected.size()),
                         "\rSample Size = 2." + closing_messages("kestor.out", "kestor.dtl")));
  ASSERT_TRUE(s.press("k"));
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
}  // namespace kestor::e2e
