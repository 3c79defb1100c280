/*
 * Runs pieces of the program in process: a matching text in FakeConsole::write raises an
 * interrupt, which read_key reports while it is pending.
 */
#include "tests/support/test_support.h"

#include <csignal>
#include <cstring>

#include "control/interrupt.h"
#include "control/keyboard.h"
#include "engine/corrections.h"

namespace kestor::testing {

void FakeConsole::write(std::string_view text) {
  out.append(text);
  if (!interrupt_at.empty() && text.find(interrupt_at) != std::string_view::npos) {
    // Cleared so that the same text does not interrupt again; a match must lie within one write.
    interrupt_at.clear();
    on_interrupt(SIGINT);
  }
  if (on_write) on_write(text);
}

void FakeConsole::write_error(std::string_view text) { err.append(text); }

int FakeConsole::read_key() {
  // Returns before next_key moves, so an interrupted wait uses up no key.
  if (interrupt_pending()) return kKeyInterrupted;
  const int key = next_key < keys.size() ? keys[next_key] : 'x';
  ++next_key;
  return key;
}

bool CountingSink::write(const char* data, std::size_t size) {
  bytes += size;
  if (!count_lines_) return true;
  // After a final newline the remaining length is 0, so memchr returns null and the loop ends.
  for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', data + size - p)));
       ++p) {
    ++lines;
  }
  return true;
}

PlanParameters plan_parameters(int N, int K1, int K2, double one_minus_alpha,
                               double one_minus_beta) {
  return classic_parameters(
      corrected_parameters({N, K1, K2, one_minus_alpha, one_minus_beta}).params);
}

// A CR already present stays, so converting twice gives CR CR LF.
std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace kestor::testing
