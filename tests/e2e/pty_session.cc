/*
 * Runs a program on a pseudo-terminal and lets a test type to it and check what it prints. The
 * constructor forks the child and makes the master side non-blocking; the waiting methods then
 * loop over read_some, which appends the output to screen_, until their condition holds or a
 * deadline passes. cursor_ marks the end of the last text matched, so successive waits must follow
 * the order of the output. closed_ means the terminal has no more to give and reaped_ that the
 * exit status was collected; they are kept apart because either can come first.
 */
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/scratch_dir.h"

namespace kestor::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait forever". Part of a millisecond
// is cut off, so 0.9 ms left already counts as expired.
int ms_left(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

/// How much of the screen a failure message shows.
constexpr std::size_t kScreenTail = 3000;

}  // namespace

PtySession::PtySession(const std::string& work_dir, const PtyOptions& options) {
  std::vector<char*> argv = program_argv(options.args);
  // Replaces only the name the program sees as its own; the path that is run is chosen again at
  // execv.
  if (!options.program.empty()) argv[0] = const_cast<char*>(options.program.c_str());
  const std::string& stdin_path = options.stdin_path;
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  const struct termios* initial_modes = options.modes ? &*options.modes : nullptr;
  pid_ = ::forkpty(&master_, nullptr, initial_modes, &size);
  if (pid_ == 0) {
    // The child: session leader with the terminal as its controlling one.
    // The signals that end a program do so whatever the test runner
    // ignores or blocks, and a run ended by one leaves no core file.
    for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal_number, SIG_DFL);
    // A blocked-signal mask survives both fork and exec, so the child has to clear it itself.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (options.keep_output_at_ctrl_c) {
      struct termios modes;
      ::tcgetattr(STDIN_FILENO, &modes);
      // Without NOFLSH the terminal discards its queued input and output when Ctrl-C raises a
      // signal.
      modes.c_lflag |= NOFLSH;
      ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    // Only standard input is redirected; output and errors still go to the terminal. The file is
    // opened before chdir, so a relative path is resolved from the test runner's directory, not
    // from work_dir.
    if (!stdin_path.empty()) {
      const int in = ::open(stdin_path.c_str(), O_RDONLY);
      if (in < 0) ::_exit(126);
      ::dup2(in, STDIN_FILENO);
      ::close(in);
    }
    if (::chdir(work_dir.c_str()) != 0) ::_exit(126);
    ::execv(options.program.empty() ? KESTOR_BINARY : options.program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "forkpty failed: " << std::strerror(errno);
    // Both flags make the later calls return early. In particular no kill is sent to pid_, which
    // is -1 here and would address every process the runner may signal.
    closed_ = true;
    reaped_ = true;
    return;
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// A child still running is killed and then waited for, so that no process or zombie outlives the
// test.
PtySession::~PtySession() {
  if (!reaped_) {
    int wait_status = 0;
    if (::waitpid(pid_, &wait_status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wait_status, 0);
    }
  }
  if (master_ >= 0) ::close(master_);
}

// Waits up to timeout_ms for output, then takes all that is there. Returns false only once the
// terminal is closed; true does not mean that anything was read.
bool PtySession::read_some(int timeout_ms) {
  if (closed_) return false;
  struct pollfd p = {master_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  if (ready <= 0) return true;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      // The terminal writes each line break of the program as CR LF.
      for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        // A CR is held back until the next byte, which may come in a later read. "a\r\n" is stored
        // as "a\n", while "\rbar" keeps its CR.
        if (pending_cr_) {
          pending_cr_ = false;
          if (c != '\n') screen_ += '\r';
        }
        if (c == '\r') {
          pending_cr_ = true;
        } else {
          screen_ += c;
        }
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The terminal is drained for now. This exit relies on O_NONBLOCK; a blocking read would hang
    // here past the deadline.
    if (n < 0 && errno == EAGAIN) return true;
    // EIO (or end of file): no process holds the program's side any more.
    if (pending_cr_) screen_ += '\r';
    pending_cr_ = false;
    closed_ = true;
    return false;
  }
}

::testing::AssertionResult PtySession::failure(std::string_view what) const {
  const std::size_t from = screen_.size() > kScreenTail ? screen_.size() - kScreenTail : 0;
  return ::testing::AssertionFailure()
         << what << "\n--- screen so far" << (from > 0 ? " (its end)" : "") << " ---\n"
         << escaped(std::string_view(screen_).substr(from)) << "\n--- end of screen ---";
}

::testing::AssertionResult PtySession::wait_for(std::string_view text, int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The whole text from cursor_ is searched again each time, so a match split over two reads is
    // found. The search comes before the closed_ and deadline checks, so the last output of an
    // ended program still counts.
    const std::size_t found = screen_.find(text, cursor_);
    if (found != std::string::npos) {
      cursor_ = found + text.size();
      return ::testing::AssertionSuccess();
    }
    const int left = ms_left(deadline);
    if (closed_ || left == 0) {
      return failure((closed_ ? "the program ended" : "timed out") +
                     std::string(" while waiting for \"") + escaped(text) + "\"");
    }
    read_some(left);
  }
}

::testing::AssertionResult PtySession::wait_for_mode(unsigned mask, unsigned on, const char* what) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    // On a pseudo-terminal's master side this reads the modes of the other side.
    struct termios modes;
    if (::tcgetattr(master_, &modes) == 0 && (modes.c_lflag & mask) == on) {
      return ::testing::AssertionSuccess();
    }
    if (closed_ || ms_left(deadline) == 0) {
      return failure(std::string(closed_ ? "the program ended" : "timed out") +
                     " while waiting for the terminal to be in " + what);
    }
    // A change of modes produces no output to wake poll, so the modes are looked at again every 2
    // ms.
    read_some(2);
  }
}

::testing::AssertionResult PtySession::wait_for_line_mode() {
  return wait_for_mode(ICANON | ECHO, ICANON | ECHO, "line mode with echo (an answer awaited)");
}

::testing::AssertionResult PtySession::wait_for_key_mode() {
  return wait_for_mode(ICANON | ECHO, 0, "key mode without echo (a key awaited)");
}

int PtySession::unread_input() const {
  const char* const name = ::ptsname(master_);
  // The program's side, opened only for the question: held open, it would
  // keep the terminal from telling that the program has ended.
  const int side = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (side < 0) return -1;
  int unread = -1;
  if (::ioctl(side, FIONREAD, &unread) != 0) unread = -1;
  ::close(side);
  return unread;
}

::testing::AssertionResult PtySession::wait_until_input_read() {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  for (;;) {
    const int unread = unread_input();
    if (unread == 0) return ::testing::AssertionSuccess();
    if (unread < 0) return failure("cannot tell what the terminal holds for the program");
    if (closed_ || ms_left(deadline) == 0) {
      return failure(std::string(closed_ ? "the program ended" : "timed out") +
                     " while waiting for it to read its input");
    }
    // Taking output here keeps a program that is blocked on a full terminal moving on to its next
    // read.
    read_some(0);
  }
}

void PtySession::send_signal(int signal_number) {
  // Once reaped, the process number may belong to another process.
  if (!reaped_) ::kill(pid_, signal_number);
}

bool PtySession::modes(struct termios* out) const {
  return master_ >= 0 && ::tcgetattr(master_, out) == 0;
}

::testing::AssertionResult PtySession::type(std::string_view text) {
  ::testing::AssertionResult ready = wait_for_line_mode();
  if (ready) send(text);
  return ready;
}

::testing::AssertionResult PtySession::press(std::string_view key) {
  ::testing::AssertionResult ready = wait_for_key_mode();
  if (ready) send(key);
  return ready;
}

void PtySession::send(std::string_view bytes) {
  // Whatever the program wrote before is taken first: a Ctrl-C makes the
  // terminal drop output that nobody has read yet.
  read_some(0);
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd p = {master_, POLLOUT, 0};
        ::poll(&p, 1, 10);
        continue;
      }
      ADD_FAILURE() << "cannot write to the terminal: " << std::strerror(errno);
      return;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Closing the master side hangs up the terminal for the program. The child is not reaped here, so
// wait_exit can still collect its status.
void PtySession::hang_up() {
  read_some(0);
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  closed_ = true;
}

::testing::AssertionResult PtySession::stays_quiet(int ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!closed_ && ms_left(deadline) > 0) read_some(ms_left(deadline));
  // Output that came before this call but after the last matched text counts as noise too.
  if (screen_.size() != cursor_) {
    return failure("the program went on without a key; after the text awaited it wrote \"" +
                   escaped(std::string_view(screen_).substr(cursor_)) + "\"");
  }
  if (closed_) return failure("the program ended instead of waiting");
  int wait_status = 0;
  if (::waitpid(pid_, &wait_status, WNOHANG) == pid_) {
    // waitpid gives a status only once, so it is stored for a later wait_exit.
    reaped_ = true;
    status_ = exit_status_of(wait_status);
    end_signal_ = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    return failure("the program ended instead of waiting");
  }
  return ::testing::AssertionSuccess();
}

// Returns the stored status if the child was reaped already. On timeout the child is killed and
// the result is -1.
int PtySession::wait_exit(int timeout_ms) {
  if (reaped_) return status_;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int wait_status = 0;
    const pid_t done = ::waitpid(pid_, &wait_status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      status_ = exit_status_of(wait_status);
      end_signal_ = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
      // What the program wrote last may still be on its way.
      for (int i = 0; i < 100 && !closed_; ++i) read_some(10);
      return status_;
    }
    if (ms_left(deadline) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wait_status, 0);
      reaped_ = true;
      status_ = -1;
      return status_;
    }
    // With the terminal closed read_some returns at once, so a 2 ms sleep keeps the loop from
    // spinning.
    if (closed_) {
      struct timespec pause = {0, 2000000L};
      ::nanosleep(&pause, nullptr);
    } else {
      // Capped at 20 ms so that an exit is noticed soon even when no output arrives.
      read_some(std::min(ms_left(deadline), 20));
    }
  }
}

std::string_view PtySession::screen_after(std::size_t position) const {
  // The position is clamped because substr throws when it starts beyond the end.
  return std::string_view(screen_).substr(std::min(position, screen_.size()));
}

}  // namespace kestor::e2e
