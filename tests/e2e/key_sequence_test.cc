// Special keys at the Ctrl-C prompt while further Ctrl-C requests arrive:
// an arrow key is read to its end even when a request cuts its bytes
// apart, and only a lone ESC quits. A run whose every prompt is answered
// with an arrow writes the reports of an uninterrupted run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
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
