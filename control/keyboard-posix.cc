// Keystrokes from /dev/tty with termios. The terminal is switched to
// non-canonical mode without echo for each read and switched back right
// after; both changes take effect at once without flushing, so a key
// pressed just before a wait began is still read. Bytes are read one at a
// time: what follows the keystroke stays in the terminal for the dialogue.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "control/interrupt.h"
#include "control/keyboard.h"
#include "control/wait.h"

namespace kestor {

namespace {

/// How long the bytes after an Escape character may take to arrive for the
/// whole to count as one special key.
constexpr int kSequenceGapMs = 50;

int g_tty = -2;  // -2 not opened yet, -1 no terminal
struct termios g_saved;
struct termios g_key_mode;
/// The terminal is in g_key_mode instead of g_saved.
volatile std::sig_atomic_t g_changed = 0;
/// A key wait is under way: g_key_mode is what it wants.
volatile std::sig_atomic_t g_waiting = 0;

int terminal() {
  if (g_tty == -2) {
    g_tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios probe;
    if (g_tty >= 0 && ::tcgetattr(g_tty, &probe) != 0) {
      ::close(g_tty);
      g_tty = -1;
    }
    if (g_tty < 0) g_tty = -1;
  }
  return g_tty;
}

/// What a read of one byte brought.
struct ByteRead {
  enum class Kind { kByte, kNothing, kRequest };
  Kind kind;
  unsigned char byte = 0;
  bool has_byte() const { return kind == Kind::kByte; }
};

/// Reads one byte that arrives within `timeout_ms` (-1: wait as long as it
/// takes); nothing on timeout or at the end of the terminal. The first byte
/// of a keystroke gives way to a request; the rest of it does not.
ByteRead read_byte(int fd, int timeout_ms, bool first) {
  const WaitEnd end =
      first ? wait_readable(fd, timeout_ms) : wait_readable_holding_requests(fd, timeout_ms);
  if (end == WaitEnd::kRequest) return {ByteRead::Kind::kRequest};
  if (end != WaitEnd::kReadable) return {ByteRead::Kind::kNothing};
  unsigned char byte;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return {ByteRead::Kind::kByte, byte};
    if (n < 0 && errno == EINTR) {
      if (first && request_pending()) return {ByteRead::Kind::kRequest};
      continue;
    }
    return {ByteRead::Kind::kNothing};
  }
}

ByteRead next_byte(int fd) { return read_byte(fd, kSequenceGapMs, false); }

/// Consumes the rest of a sequence that began with ESC and `second`.
void skip_sequence(int fd, unsigned char second) {
  if (second == 'O') {
    next_byte(fd);
  } else if (second == '[') {
    // CSI: parameter bytes up to a final byte in @..~; the Linux console's
    // function keys add one more letter after "[[".
    ByteRead c = next_byte(fd);
    if (c.has_byte() && c.byte == '[') {
      next_byte(fd);
      return;
    }
    while (c.has_byte() && !(c.byte >= 0x40 && c.byte <= 0x7E)) c = next_byte(fd);
  }
}

/// Consumes the continuation bytes of a UTF-8 character that began with `lead`.
void skip_continuation(int fd, unsigned char lead) {
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  for (; more > 0; --more) next_byte(fd);
}

/// Puts the key mode back for a key wait under way; async-signal-safe.
void resume_key_mode() {
  if (g_waiting != 0 && g_changed == 0) {
    g_changed = 1;
    ::tcsetattr(g_tty, TCSANOW, &g_key_mode);
  }
}

extern "C" void end_on_signal(int signal_number) { end_by_signal(signal_number); }

extern "C" void stop_on_signal(int) {
  const int saved_errno = errno;
  // The shell gets its terminal back as the program found it, and a key
  // wait takes its mode again once the program goes on.
  restore_terminal();
  struct sigaction own {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &own);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // the process stops here until SIGCONT
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  ::sigaction(SIGTSTP, &own, nullptr);
  resume_key_mode();
  errno = saved_errno;
}

extern "C" void on_continue(int) {
  const int saved_errno = errno;
  resume_key_mode();
  errno = saved_errno;
}

/// The signals whose default action ends the process and that the program
/// neither ignores nor acts on otherwise.
constexpr int kEndingByDefault[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                    SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP,   SIGABRT, SIGBUS,
                                    SIGFPE,  SIGILL,  SIGSEGV, SIGSTKFLT};

/// Installs `handler` for `signal_number` if it has its default action:
/// signals ignored at start stay ignored, and a handler that a tool put
/// there (a sanitizer's) stays.
void install_if_default(int signal_number, void (*handler)(int)) {
  struct sigaction previous {};
  if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
      (previous.sa_flags & SA_SIGINFO) != 0) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void guard_terminal() {
  for (const int signal_number : kEndingByDefault) install_if_default(signal_number, end_on_signal);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    install_if_default(signal_number, end_on_signal);
  }
  install_if_default(SIGTSTP, stop_on_signal);
  install_if_default(SIGCONT, on_continue);
}

void restore_terminal() {
  if (g_changed != 0) {
    g_changed = 0;
    ::tcsetattr(g_tty, TCSANOW, &g_saved);
  }
}

int read_key_or_interrupt() {
  const int fd = terminal();
  if (fd < 0) return kNoKeyboardKey;

  if (request_pending()) return kKeyInterrupted;
  if (::tcgetattr(fd, &g_saved) != 0) return kNoKeyboardKey;
  g_key_mode = g_saved;
  g_key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // A Ctrl-C (or Ctrl-\ or Ctrl-Z) typed at the terminal is still a
  // request, but it does not make the terminal drop the input not yet read:
  // typed while a special key's bytes are being read, it would take the
  // bytes after the Escape character with it, and the key would read as
  // the Escape key alone.
  g_key_mode.c_lflag |= NOFLSH;
  g_key_mode.c_cc[VMIN] = 1;
  g_key_mode.c_cc[VTIME] = 0;
  // The handlers read the modes only once the flags say they are set.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_waiting = 1;
  g_changed = 1;
  ::tcsetattr(fd, TCSANOW, &g_key_mode);

  int key;
  const ByteRead c = read_byte(fd, -1, true);
  if (c.kind == ByteRead::Kind::kRequest) {
    key = kKeyInterrupted;
  } else if (!c.has_byte()) {
    key = kNoKeyboardKey;  // the terminal has gone: nothing to wait for
  } else if (c.byte == 0x1B) {
    // ESC alone, or the start of a special key's sequence: only a gap after
    // it tells them apart, and a request meanwhile does not cut it short.
    const ByteRead next = next_byte(fd);
    if (!next.has_byte()) {
      key = kEscapeKey;
    } else {
      skip_sequence(fd, next.byte);
      key = kSequenceKey;
    }
  } else {
    skip_continuation(fd, c.byte);
    key = c.byte;
  }
  g_waiting = 0;
  restore_terminal();
  return key;
}

}  // namespace kestor
