#include "control/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/console_text.h"
#include "tests/support/test_support.h"

namespace kestor {
namespace {

using testing::FakeConsole;
using testing::HaltingSource;
using testing::kQuestions;

// As strings, for the expected texts put together from them.
const std::string kLotPrompt(kQuestions[0]);
const std::string kLowPrompt(kQuestions[1]);
const std::string kHighPrompt(kQuestions[2]);
const std::string kAcceptancePrompt(kQuestions[3]);
const std::string kRejectionPrompt(kQuestions[4]);
const std::string kAcceptanceWarning(testing::kAcceptanceWarning);
const std::string kRejectionWarning(testing::kRejectionWarning);
const std::string kLimitsHeading(testing::kLimitsHeading);

struct DialogueRun {
  bool completed;
  PlanParameters params;
  std::string text;
  std::string pending;  // answer bytes the dialogue left unread
};

DialogueRun run(const std::string& answers) {
  MemorySource source(answers.data(), answers.size());
  FakeConsole console;
  DialogueRun result;
  result.completed = run_dialogue(source, console, result.params);
  result.text = console.out;
  result.pending = answers.substr(answers.size() - source.remaining());
  EXPECT_EQ(console.err, "");
  return result;
}

TEST(DialogueTest, WritesPromptsEchoesAndLimits) {
  const DialogueRun r = run("100\n2\n10\n0.95\n0.90\n");
  ASSERT_TRUE(r.completed);
  const std::string expected = std::string(kLotPrompt) + "\n\tLot Size: N = 100" + kLowPrompt +
                               "\n\tLow Number: K1 = 2" + kHighPrompt + "\n\tHigh Number: K2 = 10" +
                               kAcceptancePrompt + "\n\t1-alpha = 0.950000" + kRejectionPrompt +
                               "\n\t1-beta  = 0.900000" + kLimitsHeading +
                               "\n\n Reject K1 (accept K2) when SPR >= 18.000000, and"
                               "\n\n Accept K1 (reject K2) when SPR <= 0.105263.\n";
  EXPECT_EQ(r.text, expected);
  EXPECT_EQ(r.pending, "\n");
  EXPECT_EQ(r.params.N, 100);
  EXPECT_EQ(r.params.K1, 2);
  EXPECT_EQ(r.params.K2, 10);
  EXPECT_EQ(r.params.one_minus_alpha, 0.95);
  EXPECT_EQ(r.params.alpha, 1.0 - 0.95);
  EXPECT_EQ(r.params.one_minus_beta, 0.90);
  EXPECT_EQ(r.params.beta, 1.0 - 0.90);
  EXPECT_EQ(r.params.reject_limit, 0.90 / (1.0 - 0.95));
  EXPECT_EQ(r.params.accept_limit, (1.0 - 0.90) / 0.95);
}

struct CorrectionCase {
  const char* answers;
  int16_t N, K1, K2;
  double one_minus_alpha, one_minus_beta;  // as corrected
  bool acceptance_warning, rejection_warning;
  const char* shown_a;  // A and B as the limit lines print them
  const char* shown_b;
  const char* pending;
};

// alpha, beta, A and B follow from the corrected levels by their definitions;
// the shown limits were worked out apart from the program (16 significant
// digits, half up at the sixth decimal).
const CorrectionCase kCorrectionCases[] = {
    // N below 2; K1 and K2 then have no room but 1 and 2.
    {"1 5 7 0.95 0.9", 2, 1, 2, 0.95, 0.9, false, false, "18.000000", "0.105263", ""},
    {"10 12 3 0.95 0.9", 10, 9, 10, 0.95, 0.9, false, false, "18.000000", "0.105263", ""},
    // 16-bit reduction before the corrections: 40000 is -25536, 70000 is
    // 4464, 40000 as K2 is at most K1.
    {"40000 1 2 0.95 0.9", 2, 1, 2, 0.95, 0.9, false, false, "18.000000", "0.105263", ""},
    {"70000 100 200 0.95 0.9", 4464, 100, 200, 0.95, 0.9, false, false, "18.000000", "0.105263",
     ""},
    {"32767 -5 40000 0.95 0.9", 32767, 1, 2, 0.95, 0.9, false, false, "18.000000", "0.105263", ""},
    // 1-alpha of 1 or more: alpha 0, A 9999.999, B = beta.
    {"100 2 10 1 0.9", 100, 2, 10, 1.0, 0.9, false, false, "9999.999000", "0.100000", ""},
    {"100 2 10 1.5 2", 100, 2, 10, 1.0, 1.0, false, false, "9999.999000", "0.000000", ""},
    // With 1-alpha at 0.5 a low 1-beta is raised to alpha = 0.5: no warning.
    {"100 2 10 0.3 0.3", 100, 2, 10, 0.5, 0.5, true, false, "1.000000", "1.000000", ""},
    {"100 2 10 0.5 0.1", 100, 2, 10, 0.5, 0.5, false, false, "1.000000", "1.000000", ""},
    // Otherwise it goes to alpha, then to 0.5 with the warning.
    {"100 2 10 0.8 0.1", 100, 2, 10, 0.8, 0.5, false, true, "2.500000", "0.625000", ""},
    {"100 2 10 0.95", 100, 2, 10, 0.95, 0.5, false, true, "10.000000", "0.526316", ""},
    // No number at all: every field is corrected from 0, and the text that
    // stopped the first read is still unread at the end.
    {"abc\n", 2, 1, 2, 0.5, 0.5, true, false, "1.000000", "1.000000", "abc\n"},
    {"", 2, 1, 2, 0.5, 0.5, true, false, "1.000000", "1.000000", ""},
    // 12.7: N = 12, K1 and K2 read nothing, 1-alpha reads .7.
    {"12.7\n0.9\n", 12, 1, 2, 0.7, 0.9, false, false, "3.000000", "0.142857", "\n"},
};

TEST(DialogueTest, CorrectsEveryAnswer) {
  for (const CorrectionCase& c : kCorrectionCases) {
    SCOPED_TRACE(c.answers);
    const DialogueRun r = run(c.answers);
    ASSERT_TRUE(r.completed);
    const PlanParameters& p = r.params;
    EXPECT_EQ(p.N, c.N);
    EXPECT_EQ(p.K1, c.K1);
    EXPECT_EQ(p.K2, c.K2);
    EXPECT_EQ(p.one_minus_alpha, c.one_minus_alpha);
    EXPECT_EQ(p.alpha, 1.0 - c.one_minus_alpha);
    EXPECT_EQ(p.one_minus_beta, c.one_minus_beta);
    EXPECT_EQ(p.beta, 1.0 - c.one_minus_beta);
    const double alpha = 1.0 - c.one_minus_alpha;
    EXPECT_EQ(p.reject_limit, alpha > 0.0 ? c.one_minus_beta / alpha : 9999.999);
    EXPECT_EQ(p.accept_limit, (1.0 - c.one_minus_beta) / c.one_minus_alpha);

    EXPECT_EQ(r.text.find(kAcceptanceWarning) != std::string::npos, c.acceptance_warning);
    EXPECT_EQ(r.text.find(kRejectionWarning) != std::string::npos, c.rejection_warning);
    EXPECT_NE(r.text.find(std::string("SPR >= ") + c.shown_a + ", and"), std::string::npos);
    EXPECT_NE(r.text.find(std::string("SPR <= ") + c.shown_b + ".\n"), std::string::npos);
    EXPECT_EQ(r.pending, c.pending);
  }
}

TEST(DialogueTest, WarningStandsBetweenPromptAndEcho) {
  const DialogueRun r = run("100 2 10 0.3 0.8 ");
  EXPECT_NE(r.text.find(std::string(kAcceptancePrompt) + kAcceptanceWarning +
                        "\n\t1-alpha = 0.500000" + kRejectionPrompt + "\n\t1-beta  = 0.800000"),
            std::string::npos);
  const DialogueRun s = run("100 2 10 0.8 0.1");
  EXPECT_NE(s.text.find(std::string(kRejectionPrompt) + kRejectionWarning +
                        "\n\t1-beta  = 0.500000" + kLimitsHeading),
            std::string::npos);
}

// Answers saved with a UTF-8 byte-order mark at their start: the mark is
// neither white space nor part of a number, so no answer reads, as with
// answers that are not numbers, and standard error says why. Only the whole
// mark, at the very start, counts.
TEST(DialogueTest, ByteOrderMarkAtTheStartIsNamedOnStandardError) {
  const std::string notice =
      "KESTOR: the answers begin with a UTF-8 byte-order mark (EF BB BF), which is not part of "
      "a number, so none of them can be read; save them without it\n";
  const struct {
    std::string answers;
    bool named;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "100\n2\n10\n0.95\n0.90\n",
       true},
      {"\xEF\xBB\xBF", true},
      {"\xEF\xBB"
       "100\n",
       false},
      {" \xEF\xBB\xBF"
       "100\n",
       false},
  };
  const DialogueRun unread = run("abc\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    MemorySource source(c.answers.data(), c.answers.size());
    FakeConsole console;
    PlanParameters p;
    ASSERT_TRUE(run_dialogue(source, console, p));
    EXPECT_EQ(console.out, unread.text);
    EXPECT_EQ(console.err, c.named ? notice : "");
    EXPECT_EQ(p.N, 2);
    EXPECT_EQ(p.K1, 1);
    EXPECT_EQ(p.K2, 2);
    EXPECT_EQ(p.one_minus_alpha, 0.5);
    EXPECT_EQ(p.one_minus_beta, 0.5);
  }
}

TEST(DialogueTest, StopsWhenTheRunEndsWhileAnAnswerIsAwaited) {
  HaltingSource source("100\n2\n");
  FakeConsole console;
  PlanParameters params;
  EXPECT_FALSE(run_dialogue(source, console, params));
  // The third question is asked, and nothing after it is written.
  const std::string third = kHighPrompt;
  ASSERT_GE(console.out.size(), third.size());
  EXPECT_EQ(console.out.substr(console.out.size() - third.size()), third);
  EXPECT_EQ(params.K2, 0);
}

}  // namespace
}  // namespace kestor
