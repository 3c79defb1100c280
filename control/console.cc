// Console output written straight to the descriptors: nothing is held back
// while the run waits, and a write that a signal interrupts is completed,
// unless the signal asks the run to end. A console that cannot take the
// text (a closed pipe, a terminal gone) loses it; the reports do not depend
// on it.
#include "control/console.h"

#include <unistd.h>

#include <cerrno>

#include "control/interrupt.h"
#include "control/keyboard.h"

namespace kestor {

namespace {

void write_all(int fd, std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // A request to end may have cut the write short: the run is to get on
    // to its reports, not wait for a terminal that holds its output.
    if (ending_signal() != 0) return;
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to tell
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void Console::print(const char* fmt, std::initializer_list<FormatArg> args) {
  scratch_.clear();
  format_to(scratch_, fmt, args);
  write(scratch_.view());
}

void ProcessConsole::write(std::string_view text) { write_all(STDOUT_FILENO, text); }

void ProcessConsole::write_error(std::string_view text) { write_all(STDERR_FILENO, text); }

void ProcessConsole::write_hint(std::string_view text) {
  if (::isatty(STDERR_FILENO) == 1) write_error(text);
}

int ProcessConsole::read_key() { return read_key_or_interrupt(); }

}  // namespace kestor
