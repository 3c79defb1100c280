// Waits with ppoll(): the request signals are blocked from the check of the
// flags to the wait, and ppoll unblocks them only for the wait itself.
#include <poll.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "control/interrupt.h"
#include "control/wait.h"

namespace kestor {

namespace {

using Clock = std::chrono::steady_clock;

WaitEnd wait(int fd, int timeout_ms, bool end_on_request) {
  sigset_t block;
  sigset_t previous;
  sigemptyset(&block);
  add_request_signals(&block);
  ::sigprocmask(SIG_BLOCK, &block, &previous);
  // Unblocked only during the wait when a request is to end it.
  sigset_t during = previous;
  if (!end_on_request) add_request_signals(&during);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  WaitEnd end = WaitEnd::kRequest;
  for (;;) {
    if (end_on_request && request_pending()) break;
    struct pollfd p = {fd, POLLIN, 0};
    struct timespec limit = {0, 0};
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
      if (left > 0) limit = {static_cast<time_t>(left / 1000000000), left % 1000000000};
    }
    const int ready = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &during);
    if (ready > 0) {
      end = (p.revents & POLLNVAL) != 0 ? WaitEnd::kBroken : WaitEnd::kReadable;
      break;
    }
    if (ready == 0) {
      end = WaitEnd::kTimedOut;
      break;
    }
    if (errno != EINTR) {
      end = WaitEnd::kBroken;
      break;
    }
    // A signal: a request ends the wait at the top of the loop; any other
    // (a stop and continue) does not.
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return end;
}

}  // namespace

WaitEnd wait_readable(int fd, int timeout_ms) { return wait(fd, timeout_ms, true); }

WaitEnd wait_readable_holding_requests(int fd, int timeout_ms) {
  return wait(fd, timeout_ms, false);
}

}  // namespace kestor
