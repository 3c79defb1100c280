// Waiting for a descriptor to become readable without missing a request
// that arrives just before the wait.
#pragma once

namespace kestor {

/// How a wait for input ended.
enum class WaitEnd {
  kReadable,  ///< the descriptor can be read without blocking
  kTimedOut,
  kRequest,  ///< a request (see interrupt.h) is pending
  kBroken,   ///< the descriptor is not open or cannot be waited on
};

/// Waits until `fd` is readable or a request is pending; `timeout_ms` -1
/// waits as long as it takes. Other signals do not end the wait.
WaitEnd wait_readable(int fd, int timeout_ms);

/// Waits as wait_readable() does, but a request arriving meanwhile stays
/// pending and does not end the wait: for the bytes of one keystroke, which
/// are read to their end.
WaitEnd wait_readable_holding_requests(int fd, int timeout_ms);

}  // namespace kestor
