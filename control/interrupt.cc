// SIGINT handling: the handler only stores a flag.
#include "control/interrupt.h"

#include <cerrno>
#include <poll.h>
#include <time.h>

namespace kestor {

namespace {
volatile std::sig_atomic_t g_interrupt_requested = 0;
}  // namespace

extern "C" void on_interrupt(int) { g_interrupt_requested = 1; }

bool arm_interrupt() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0;
}

bool take_interrupt_request() {
  if (g_interrupt_requested == 0) return false;
  g_interrupt_requested = 0;
  return true;
}

bool interrupt_pending() { return g_interrupt_requested != 0; }

int wait_readable(int fd, int timeout_ms) {
  sigset_t block;
  sigset_t previous;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigprocmask(SIG_BLOCK, &block, &previous);
  int result = -1;
  if (g_interrupt_requested == 0) {
    struct pollfd p = {fd, POLLIN, 0};
    struct timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    // ppoll unblocks SIGINT only for the wait itself.
    const int ready = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &previous);
    if (ready > 0) {
      result = (p.revents & POLLNVAL) != 0 ? -2 : 1;
    } else if (ready == 0) {
      result = 0;
    } else {
      result = errno == EINTR ? -1 : -2;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace kestor
