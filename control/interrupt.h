// Requests from outside the run. Ctrl-C (SIGINT) asks to halt; SIGTERM,
// SIGHUP and SIGQUIT ask to end. The handlers only record them; the run acts
// on them at its safe points.
#pragma once

#include <csignal>

namespace kestor {

/// The handler of SIGINT: records the request, nothing more.
extern "C" void on_interrupt(int signal_number);

/// Installs on_interrupt for SIGINT, persistently and with SA_RESTART, so a
/// further request is handled the same way and interrupted writes resume.
/// Returns false, with errno set, when the system refuses.
bool arm_interrupt();

/// Makes SIGTERM, SIGHUP and SIGQUIT requests to end the run: the run then
/// closes its reports as ESC at the Ctrl-C prompt does and ends by the
/// signal. A second such signal before that ends the process at once.
/// Signals ignored at start stay ignored.
void arm_ending_signals();

/// Returns true iff a Ctrl-C request has arrived since the last call, and
/// clears it.
bool take_interrupt_request();

/// True iff a Ctrl-C request is waiting to be taken.
bool interrupt_pending();

/// The signal that asked the run to end, 0 while none has.
int ending_signal();

/// True iff a request of either kind is waiting.
inline bool request_pending() { return interrupt_pending() || ending_signal() != 0; }

/// Puts the terminal back and ends the process by `signal_number` with its
/// default action. Async-signal-safe.
[[noreturn]] void end_by_signal(int signal_number);

/// Adds the signals that carry requests to `set`.
void add_request_signals(sigset_t* set);

/// A safe point of the run at which a pending request is acted on.
class InterruptPoint {
 public:
  /// Acts on a pending request, if any: asks the user about a Ctrl-C, and
  /// returns true iff the run is to end (ESC, or a signal asking to end).
  virtual bool halt_requested() = 0;

 protected:
  ~InterruptPoint() = default;
};

}  // namespace kestor
