// The program ended from outside while it waits for a key, its terminal in
// the key mode: it puts the terminal back as it found it and dies of the
// signal that ended it.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/scratch_dir.h"
#include "tests/support/console_text.h"

namespace kestor::e2e {
namespace {

using testing::kContinueKey;

/// The modes of a new pseudo-terminal given `wanted` (null: the system's
/// own), read back from it; false when no terminal can be had.
bool modes_of_new_terminal(const struct termios* wanted, struct termios* read) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, wanted, nullptr) != 0) return false;
  const bool ok = ::tcgetattr(slave, read) == 0;
  ::close(slave);
  ::close(master);
  return ok;
}

class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, AtKeyWaitLeavesTerminalAsFound) {
  const int signal_number = GetParam();
  // The terminal starts in modes that differ from the system's choice where
  // that would hide a program setting standard modes instead of those it
  // found: fewer echo refinements, and a read timeout.
  struct termios wanted;
  struct termios found;
  ASSERT_TRUE(modes_of_new_terminal(nullptr, &wanted));
  wanted.c_lflag &= static_cast<tcflag_t>(~(ECHOCTL | ECHOKE));
  wanted.c_cc[VTIME] = 3;
  ASSERT_TRUE(modes_of_new_terminal(&wanted, &found));
  ASSERT_EQ(found.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));

  ScratchDir dir;
  PtyOptions options;
  options.modes = found;
  PtySession s(dir.work(), options);
  ASSERT_TRUE(s.wait_for(kContinueKey));
  ASSERT_TRUE(s.wait_for_key_mode());
  s.send_signal(signal_number);
  EXPECT_EQ(s.wait_exit(), 128 + signal_number);
  EXPECT_EQ(s.end_signal(), signal_number) << "the program exited instead";

  struct termios after;
  ASSERT_TRUE(s.modes(&after));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_cflag, found.c_cflag);
  for (int i = 0; i < NCCS; ++i) {
    EXPECT_EQ(after.c_cc[i], found.c_cc[i]) << "control character " << i;
  }
}

// The three that ask the run to end, and some that end it by their default
// action.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string("SIG") + ::sigabbrev_np(info.param);
                         });

}  // namespace
}  // namespace kestor::e2e
