// Keystrokes from /dev/tty with termios. The terminal is switched to
// non-canonical mode without echo for each read and switched back right
// after; both changes take effect at once without flushing, so a key
// pressed just before a wait began is still read.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

#include "control/keyboard.h"
#include "control/interrupt.h"

namespace kestor {

namespace {

/// How long the bytes after an Escape character may take to arrive for the
/// whole to count as one special key.
constexpr int kSequenceGapMs = 50;

int g_tty = -2;  // -2 not opened yet, -1 no terminal
struct termios g_saved;
volatile std::sig_atomic_t g_changed = 0;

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

/// Reads one byte that arrives within `timeout_ms` (-1: wait as long as it
/// takes). Returns the byte, -1 on timeout or end, -2 when a signal arrived.
int read_byte(int fd, int timeout_ms) {
  const int ready = wait_readable(fd, timeout_ms);
  if (ready == -1) return -2;
  if (ready <= 0) return -1;
  unsigned char byte;
  const ssize_t n = ::read(fd, &byte, 1);
  if (n == 1) return byte;
  if (n < 0 && errno == EINTR) return -2;
  return -1;
}

/// Consumes the rest of a sequence that began with ESC and `second`.
void skip_sequence(int fd, int second) {
  if (second == 'O') {
    read_byte(fd, kSequenceGapMs);
  } else if (second == '[') {
    // CSI: parameter bytes up to a final byte in @..~; the Linux console's
    // function keys add one more letter after "[[".
    int c = read_byte(fd, kSequenceGapMs);
    if (c == '[') {
      read_byte(fd, kSequenceGapMs);
      return;
    }
    while (c >= 0 && !(c >= 0x40 && c <= 0x7E)) c = read_byte(fd, kSequenceGapMs);
  }
}

/// Consumes the continuation bytes of a UTF-8 character that began with `lead`.
void skip_continuation(int fd, int lead) {
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  for (; more > 0; --more) read_byte(fd, kSequenceGapMs);
}

extern "C" void end_on_signal(int signal_number) {
  restore_terminal();
  // The default action then ends the process as the signal would have.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

}  // namespace

void guard_terminal() {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

void restore_terminal() {
  if (g_changed != 0) {
    ::tcsetattr(g_tty, TCSANOW, &g_saved);
    g_changed = 0;
  }
}

int read_key_or_interrupt() {
  const int fd = terminal();
  if (fd < 0) return kNoKeyboardKey;

  if (interrupt_pending()) return kKeyInterrupted;
  if (::tcgetattr(fd, &g_saved) != 0) return kNoKeyboardKey;
  struct termios raw = g_saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_changed = 1;
  ::tcsetattr(fd, TCSANOW, &raw);

  int key;
  const int c = read_byte(fd, -1);
  if (c == -2) {
    key = kKeyInterrupted;
  } else if (c < 0) {
    key = kNoKeyboardKey;  // the terminal has gone: nothing to wait for
  } else if (c == 0x1B) {
    const int next = read_byte(fd, kSequenceGapMs);
    if (next < 0) {
      key = kEscapeKey;
    } else {
      skip_sequence(fd, next);
      key = kSequenceKey;
    }
  } else {
    skip_continuation(fd, c);
    key = c;
  }
  restore_terminal();
  return key;
}

}  // namespace kestor
