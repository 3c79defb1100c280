// Ctrl-Z at a key wait and fg, from an interactive shell with job control:
// the shell gets its terminal back as the program found it while the
// program is stopped, and the key wait takes its mode again when it goes on.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::closing_messages;
using testing::kContinueKey;
using testing::kInterruptPrompt;
using testing::kQuestions;

constexpr char kShell[] = "/bin/bash";
constexpr std::string_view kCtrlZ = "\x1a";

TEST(JobControlTest, CtrlZAndFgAtKeyWaitKeepTheKeyMode) {
  if (::access(kShell, X_OK) != 0) GTEST_SKIP() << "no " << kShell;
  ScratchDir dir;
  PtyOptions options;
  options.program = kShell;
  options.args = {"--norc", "--noprofile", "--noediting", "-i"};
  PtySession s(dir.work(), options);
  ASSERT_TRUE(s.wait_for_line_mode());
  s.send(std::string("PS1='ready> '; ") + KESTOR_BINARY + "\n");
  ASSERT_TRUE(s.wait_for(kContinueKey));
  ASSERT_TRUE(s.wait_for_key_mode());

  s.send(kCtrlZ);
  ASSERT_TRUE(s.wait_for("ready> "));
  ASSERT_TRUE(s.wait_for_line_mode());
  s.send("fg\n");
  // The shell names the job it continues.
  ASSERT_TRUE(s.wait_for(std::string(KESTOR_BINARY) + "\n"));
  const std::size_t before_key = s.cursor();
  ASSERT_TRUE(s.wait_for_key_mode());
  // One key, no Enter, no echo: the wait is over.
  s.send("k");
  ASSERT_TRUE(s.wait_for(kQuestions[0]));
  EXPECT_TRUE(s.screen_after(before_key).starts_with(kQuestions[0]))
      << escaped(s.screen_after(before_key));

  // The same at the Ctrl-C prompt's key wait; then ESC ends the run.
  ASSERT_TRUE(s.type("\x03"));
  ASSERT_TRUE(s.wait_for(kInterruptPrompt));
  ASSERT_TRUE(s.wait_for_key_mode());
  s.send(kCtrlZ);
  ASSERT_TRUE(s.wait_for("ready> "));
  ASSERT_TRUE(s.wait_for_line_mode());
  s.send("fg\n");
  ASSERT_TRUE(s.press(kEscape));
  ASSERT_TRUE(s.wait_for(closing_messages("kestor.out", "kestor.dtl")));
  ASSERT_TRUE(s.press("k"));
  ASSERT_TRUE(s.wait_for("ready> "));
  s.send("exit\n");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(read_file(dir.in_work("kestor.out")), "\r\n");
}

}  // namespace
}  // namespace kestor::e2e
