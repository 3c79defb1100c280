// Request signals: the handlers only store flags.
#include "control/interrupt.h"

#include <unistd.h>

#include <initializer_list>

#include "control/keyboard.h"

namespace kestor {

namespace {
volatile std::sig_atomic_t g_interrupt_requested = 0;
volatile std::sig_atomic_t g_ending_signal = 0;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

extern "C" void on_ending_signal(int signal_number) {
  // The first request waits for the run's next safe point; a second one
  // does not: the run may be held where it cannot get there (a console
  // write that the terminal stops).
  if (g_ending_signal != 0) end_by_signal(signal_number);
  g_ending_signal = signal_number;
}
}  // namespace

extern "C" void on_interrupt(int) { g_interrupt_requested = 1; }

bool arm_interrupt() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0;
}

void arm_ending_signals() {
  for (const int signal_number : kEndingSignals) {
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    // Without SA_RESTART: a console write that the terminal holds returns,
    // so that the run can get on to its reports.
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal_number, &action, nullptr);
  }
}

bool take_interrupt_request() {
  if (g_interrupt_requested == 0) return false;
  g_interrupt_requested = 0;
  return true;
}

bool interrupt_pending() { return g_interrupt_requested != 0; }

int ending_signal() { return g_ending_signal; }

void end_by_signal(int signal_number) {
  restore_terminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);  // not reached: the default action ends the process
}

void add_request_signals(sigset_t* set) {
  sigaddset(set, SIGINT);
  for (const int signal_number : kEndingSignals) sigaddset(set, signal_number);
}

}  // namespace kestor
