// Special keys at the Ctrl-C prompt while further Ctrl-C requests arrive:
// an arrow key is read to its end even when a request cuts its bytes
// apart, and only a lone ESC quits: the bytes that arrive within the
// sequence gap after an Escape character belong to its key, whatever
// signals arrive meanwhile. A run whose every prompt is answered with an
// arrow writes the reports of an uninterrupted run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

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
using testing::kStartKey;

/// Ends at sample size 263 with the word store exhausted.
constexpr char kScenario[] = "abort263";
constexpr std::string_view kCtrlQ = "\x11";
/// How long the bytes after an Escape character may take to make one key
/// with it.
constexpr int kSequenceGapMs = 50;

using Clock = std::chrono::steady_clock;

int ms_since(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

/// The run of the scenario with the answers from a file, held at the start
/// of its calculation: the start key is pressed with the terminal's output
/// stopped (Ctrl-S), so the program stops at its first line on the screen.
class HeldRun {
 public:
  explicit HeldRun(const Golden& golden) : golden_(golden) {
    write_file(dir_.root() + "/held_answers", golden.answers);
    PtyOptions options;
    options.args = golden.args;
    options.stdin_path = dir_.root() + "/held_answers";
    session_.emplace(dir_.work(), options);
  }
  PtySession& s() { return *session_; }
  const ScratchDir& dir() const { return dir_; }

  ::testing::AssertionResult hold_at_calculation() {
    if (auto r = s().wait_for(kContinueKey); !r) return r;
    if (auto r = s().press("k"); !r) return r;
    if (auto r = s().wait_for(kStartKey); !r) return r;
    s().send(kCtrlS);
    if (auto r = s().press("s"); !r) return r;
    return s().wait_for_line_mode();
  }

  /// The run goes on to its end; its reports must be those of the scenario.
  /// A request at the exit key wait counts as its key when
  /// `exit_key_may_be_a_request`.
  void expect_whole_run(bool exit_key_may_be_a_request = false) {
    // The last sample size may carry a prompt before the notice, and the
    // prompts may have been read past it.
    ASSERT_TRUE(s().wait_for("\n\n\tAbort at jig = 100."));
    EXPECT_NE(s().screen().find("\rSample Size = 263."), std::string::npos);
    ASSERT_TRUE(s().wait_for(closing_messages(golden_.plan_name, golden_.detail_name)));
    if (!s().press("k")) {
      ASSERT_TRUE(exit_key_may_be_a_request);
    }
    EXPECT_EQ(s().wait_exit(), 0);
    EXPECT_TRUE(
        same_bytes(read_file(dir_.in_work(golden_.plan_name)).value_or("(missing)"), golden_.plan));
    EXPECT_TRUE(same_bytes(read_file(dir_.in_work(golden_.detail_name)).value_or("(missing)"),
                           golden_.detail));
  }

 private:
  const Golden& golden_;
  ScratchDir dir_;
  std::optional<PtySession> session_;
};

TEST(KeySequenceTest, RequestBetweenTheBytesOfAnArrowKeyDoesNotQuit) {
  const Golden golden = load_golden(kScenario);
  HeldRun run(golden);
  ASSERT_TRUE(run.hold_at_calculation());
  PtySession& s = run.s();
  s.send_signal(SIGINT);
  s.send(kCtrlQ);
  // Each arrow's bytes come apart, a request between them, well within the
  // time in which they still make one key; that request brings the next
  // prompt.
  constexpr int kRounds = 8;
  const std::string_view tails[] = {"[A", "OB"};
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(s.wait_for(kInterruptPrompt)) << "round " << round;
    ASSERT_TRUE(s.wait_for_key_mode());
    s.send(kEscape);
    pause_ms(5);
    s.send_signal(SIGINT);
    pause_ms(5);
    s.send(tails[round % 2]);
  }
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));
  ASSERT_TRUE(s.press(kArrowUp));
  run.expect_whole_run();
  EXPECT_EQ(count(s.screen(), kInterruptPrompt), static_cast<std::size_t>(kRounds + 1));
}

/// An Escape character at the prompt, then signals for `gap_ms`, then the
/// rest of the key, if any.
struct GapCase {
  const char* label;
  /// The program is stopped once it has read the Escape character, until the
  /// gap is over and the rest has been sent: a reader held up by a busy
  /// machine, which finds the rest waiting when it gets on.
  bool stalled;
  int gap_ms;
  /// The arrow's last bytes with a Ctrl-C typed right after them, in one
  /// write: the terminal sees the Ctrl-C before the program can read them.
  /// Empty: nothing follows the Escape character.
  std::string_view rest;
  bool quits;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.label; }

const GapCase kGapCases[] = {
    {"RestWithinGap", false, 20, "[A\x03", false},
    {"StalledRestWithinGap", true, 20, "[A\x03", false},
    {"SilenceBeyondGap", false, 120, "", true},
    {"StalledSilenceBeyondGap", true, 120, "", true},
};

class SequenceGapTest : public ::testing::TestWithParam<GapCase> {};

TEST_P(SequenceGapTest, OnlyALoneEscapeQuits) {
  const GapCase& c = GetParam();
  const Golden golden = load_golden(kScenario);
  HeldRun run(golden);
  ASSERT_TRUE(run.hold_at_calculation());
  PtySession& s = run.s();
  s.send_signal(SIGINT);
  s.send(kCtrlQ);
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));
  ASSERT_TRUE(s.wait_for_key_mode());

  const Clock::time_point escape_sent = Clock::now();
  s.send(kEscape);
  ASSERT_TRUE(s.wait_until_input_read());
  if (c.stalled) s.send_signal(SIGSTOP);
  const int held_ms = ms_since(escape_sent);
  // Ctrl-C requests, and, for a program that runs, SIGCONT, which breaks
  // into its wait for the rest; a stopped one gets it at the end.
  for (int i = 0; ms_since(escape_sent) < c.gap_ms; ++i) {
    s.send_signal(c.stalled || i % 2 == 0 ? SIGINT : SIGCONT);
    pause_ms(2);
  }
  s.send(c.rest);
  const int rest_ms = ms_since(escape_sent);
  if (c.stalled) {
    // The program gets on once the terminal holds the arrow's last bytes
    // (the Ctrl-C is not input), or once they are plainly lost.
    const Clock::time_point rest_sent = Clock::now();
    while (!c.rest.empty() && s.unread_input() < 2 && ms_since(rest_sent) < 200) pause_ms(1);
    s.send_signal(SIGCONT);
  }
  if (!c.quits) {
    // Only a run that went as planned tells: a test held up for the whole
    // gap has sent the rest too late.
    const int late_ms = c.stalled ? held_ms : rest_ms;
    if (late_ms >= kSequenceGapMs) GTEST_SKIP() << "the test was held up for " << late_ms << " ms";
  }

  if (c.quits) {
    ASSERT_TRUE(s.wait_for(closing_messages(golden.plan_name, golden.detail_name)));
    EXPECT_EQ(s.screen().find("Abort at"), std::string::npos);
    EXPECT_EQ(count(s.screen(), kInterruptPrompt), 1u);
    // A request still arriving may have ended the last key wait already.
    static_cast<void>(s.press("k"));
    EXPECT_EQ(s.wait_exit(), 0);
    // The row of the sample size in progress, without the abort note.
    const std::string plan = read_file(run.dir().in_work(golden.plan_name)).value_or("");
    EXPECT_TRUE(plan.ends_with("\r\n"));
    EXPECT_EQ(plan.find("Calculation Aborted"), std::string::npos);
    return;
  }
  // The arrow key let the run go on; the requests that came with it bring
  // one more prompt.
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));
  ASSERT_TRUE(s.press("k"));
  run.expect_whole_run();
  EXPECT_EQ(count(s.screen(), kInterruptPrompt), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceGapTest, ::testing::ValuesIn(kGapCases),
                         [](const ::testing::TestParamInfo<GapCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(KeySequenceTest, StormOfRequestsAnsweredWithArrowsChangesNoReport) {
  const Golden golden = load_golden(kScenario);
  // How many prompts a storm brings depends on how the storm's thread is
  // scheduled beside the run; every run must keep its reports whole, and
  // the storm is tried again until one has brought more than 10 prompts.
  int most_answered = 0;
  for (int attempt = 0; attempt < 20 && most_answered <= 10; ++attempt) {
    SCOPED_TRACE(attempt);
    HeldRun run(golden);
    ASSERT_TRUE(run.hold_at_calculation());
    PtySession& s = run.s();
    // Requests keep coming, every 50 microseconds, until the run is over;
    // every prompt gets an arrow key, and requests arrive while its bytes
    // are read. The run goes on once the storm has begun.
    std::atomic<bool> storming = true;
    std::atomic<int> sent = 0;
    std::thread storm([&] {
      while (storming) {
        s.send_signal(SIGINT);
        ++sent;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    while (sent < 10) pause_ms(1);
    s.send(kCtrlQ);
    int answered = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up &&
           s.screen().find(closing_messages(golden.plan_name, golden.detail_name)) ==
               std::string::npos &&
           s.wait_for(kInterruptPrompt, 2000)) {
      if (!s.press(answered % 2 == 0 ? kArrowUp : std::string_view("\x1bOB"))) break;
      ++answered;
    }
    storming = false;
    storm.join();
    most_answered = std::max(most_answered, answered);
    run.expect_whole_run(true);
  }
  EXPECT_GT(most_answered, 10);
}

}  // namespace
}  // namespace kestor::e2e
