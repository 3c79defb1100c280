// Running the built program on a pseudo-terminal and working it as a person
// at the keyboard does: read the screen, wait for a prompt, then type.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestor::e2e {

/// How long a wait for the program may take before the test gives up.
inline constexpr int kWaitMs = 10000;

inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kArrowUp = "\x1b[A";
/// The terminal turns this into SIGINT for the program.
inline constexpr std::string_view kCtrlC = "\x03";
/// The terminal stops the program's output at this (XOFF) until the next
/// Ctrl-Q or Ctrl-C: a blocked write holds the program where it is.
inline constexpr std::string_view kCtrlS = "\x13";

struct PtyOptions {
  /// The program to run on the terminal; empty: kestor. A shell runs the
  /// program under job control; kestor-oc shows its progress there.
  std::string program;
  std::vector<std::string> args;  ///< the command line after the program's name
  /// Not empty: standard input is this file, and only the key waits read
  /// the terminal.
  std::string stdin_path;
  /// The terminal keeps the output not yet read when Ctrl-C is typed
  /// (NOFLSH); by default it drops it, as terminals do.
  bool keep_output_at_ctrl_c = false;
  /// Set: the terminal's modes at the start; otherwise those that the system
  /// gives a new pseudo-terminal.
  std::optional<struct termios> modes;
};

/// One run of the program as the controlling process of a new
/// pseudo-terminal (its session leader, in the foreground). The terminal
/// starts in its usual line mode with echo; the program switches it for its
/// key waits. The screen is what the program and the terminal's echo wrote,
/// with the terminal's CR LF turned back into the program's line break.
/// A program still running when the object goes is killed.
class PtySession {
 public:
  /// Starts the program in `work_dir`.
  explicit PtySession(const std::string& work_dir, const PtyOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Waits until `text` appears on the screen after the cursor and moves the
  /// cursor past it.
  ::testing::AssertionResult wait_for(std::string_view text, int timeout_ms = kWaitMs);
  /// Waits until the terminal is in line mode with echo (the program reads
  /// an answer), then types `text`.
  ::testing::AssertionResult type(std::string_view text);
  /// Waits until the terminal is in key mode (no line editing, no echo: the
  /// program waits for a key), then presses `key`.
  ::testing::AssertionResult press(std::string_view key);
  /// Waits until the terminal is back in line mode with echo: the program has
  /// left its key wait.
  ::testing::AssertionResult wait_for_line_mode();
  /// Waits until the terminal is in key mode: the program waits for a key.
  ::testing::AssertionResult wait_for_key_mode();
  /// How many of the bytes sent to the terminal wait for the program to read
  /// them; -1 when that cannot be told. The terminal takes bytes sent in a
  /// moment, not at once.
  int unread_input() const;
  /// Waits until the program has read every byte sent to the terminal.
  ::testing::AssertionResult wait_until_input_read();
  /// Sends `signal_number` to the program.
  void send_signal(int signal_number);
  /// The terminal's modes as they are now; false when they cannot be read.
  bool modes(struct termios* out) const;
  /// Sends `bytes` to the terminal at once.
  void send(std::string_view bytes);
  /// Closes the terminal as closing its window does: the program, its
  /// controlling process, gets SIGHUP. The screen ends here.
  void hang_up();

  /// Keeps reading for `ms` milliseconds; succeeds iff nothing stands on the
  /// screen after the cursor by then and the program is still running.
  ::testing::AssertionResult stays_quiet(int ms);
  /// Waits up to `timeout_ms` for the program's end and returns its status as
  /// run_without_terminal() does; -1 at the timeout (the program is killed).
  int wait_exit(int timeout_ms = kWaitMs);
  /// Once the program has ended: the signal that ended it, 0 when it exited.
  int end_signal() const { return end_signal_; }

  /// Everything on the screen so far.
  const std::string& screen() const { return screen_; }
  /// Where the last wait_for() left the cursor.
  std::size_t cursor() const { return cursor_; }
  /// The screen after `position`.
  std::string_view screen_after(std::size_t position) const;

 private:
  /// Reads what the terminal holds, waiting up to `timeout_ms` for it;
  /// false once the program's side of the terminal has closed.
  bool read_some(int timeout_ms);
  /// Waits until the terminal's local modes match `on` in `mask`.
  ::testing::AssertionResult wait_for_mode(unsigned mask, unsigned on, const char* what);
  ::testing::AssertionResult failure(std::string_view what) const;

  pid_t pid_ = -1;
  int master_ = -1;
  bool closed_ = false;  ///< the program's side has closed
  bool pending_cr_ = false;
  int status_ = -1;
  int end_signal_ = 0;
  bool reaped_ = false;
  std::string screen_;
  std::size_t cursor_ = 0;
};

}  // namespace kestor::e2e
