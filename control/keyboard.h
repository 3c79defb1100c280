// One keystroke read from the controlling terminal, never from standard
// input: no echo, no Enter, and type-ahead kept.
#pragma once

#include <cstdint>

namespace kestor {

/// Key code of the Escape key alone: scan code 1, character 27.
inline constexpr uint16_t kEscapeKey = 0x011B;
/// Key code of a special key sent as an escape sequence (arrows, function
/// keys, Alt+key): the Escape character under a scan code other than 1.
inline constexpr uint16_t kSequenceKey = 0xE01B;
/// Key code returned when there is no keyboard to wait for: Enter.
inline constexpr uint16_t kNoKeyboardKey = 0x1C0D;
/// Result of read_key_or_interrupt() when a request (see interrupt.h) ended the wait.
inline constexpr int kKeyInterrupted = -1;

/// Waits for one keystroke at the controlling terminal and returns its key
/// code (scan code in the high byte, character in the low byte), or
/// kKeyInterrupted when a request arrived first. Without a controlling
/// terminal it returns kNoKeyboardKey at once.
int read_key_or_interrupt();

/// Scan code of a key code.
inline int scan_code(uint16_t key) { return key >> 8; }

/// Puts the terminal back as it was found if a key wait has it changed;
/// async-signal-safe.
void restore_terminal();

/// Makes the signals that end the process by default put the terminal back
/// before they do, and Ctrl-Z (SIGTSTP) put it back before the process
/// stops; a key wait takes its mode again when the process continues.
/// Signals ignored at start stay ignored.
void guard_terminal();

}  // namespace kestor
