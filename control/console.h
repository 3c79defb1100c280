// The console as the run sees it: text out, answers in, keystrokes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "text/format.h"

namespace kestor {

class Console {
 public:
  virtual ~Console() = default;
  /// Writes `text` to standard output, visible at once.
  virtual void write(std::string_view text) = 0;
  /// Writes `text` to standard error.
  virtual void write_error(std::string_view text) = 0;
  /// Writes a hint for the person at the terminal, `text`, to standard
  /// error when that is a terminal: a run without one (a script, a log, a
  /// test of the console's bytes) sees nothing of it.
  virtual void write_hint(std::string_view text) { write_error(text); }
  /// Waits for one keystroke; see read_key_or_interrupt().
  virtual int read_key() = 0;

  /// Writes `fmt` formatted by format_to() to standard output.
  void print(const char* fmt, std::initializer_list<FormatArg> args = {});

 private:
  Text scratch_;
};

/// The process's own standard output, standard error and terminal.
class ProcessConsole final : public Console {
 public:
  void write(std::string_view text) override;
  void write_error(std::string_view text) override;
  void write_hint(std::string_view text) override;
  int read_key() override;
};

}  // namespace kestor
