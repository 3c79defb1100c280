// The interrupt request: Ctrl-C (SIGINT) is recorded by the handler and
// acted on by the run at its safe points.
#pragma once

#include <csignal>

namespace kestor {

/// The handler of SIGINT: records the request, nothing more.
extern "C" void on_interrupt(int signal_number);

/// Installs on_interrupt for SIGINT, persistently and with SA_RESTART, so a
/// further request is handled the same way and interrupted writes resume.
/// Returns false, with errno set, when the system refuses.
bool arm_interrupt();

/// Returns true iff a request has arrived since the last call, and clears it.
bool take_interrupt_request();

/// True iff a request is waiting to be taken.
bool interrupt_pending();

/// Waits until `fd` is readable or a request is pending, closing the window
/// in which a request arriving just before the wait would go unnoticed.
/// `timeout_ms` -1 waits as long as it takes. Returns 1 when readable, 0 on
/// timeout, -1 when a request is pending (or another signal arrived), -2 on
/// an error of the descriptor.
int wait_readable(int fd, int timeout_ms);

/// A safe point of the run at which a pending request is acted on.
class InterruptPoint {
 public:
  /// Takes a pending request, if any, and asks the user; returns true iff
  /// the user chose to end the run.
  virtual bool halt_requested() = 0;

 protected:
  ~InterruptPoint() = default;
};

}  // namespace kestor
