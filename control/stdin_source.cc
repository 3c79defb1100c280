// Standard input read in blocks; waits end on requests.
#include "control/stdin_source.h"

#include <unistd.h>

#include <cerrno>

#include "control/wait.h"

namespace kestor {

int FdSource::peek() {
  while (pos_ == len_) {
    if (ended_) return kEnd;
    const WaitEnd end = wait_readable(fd_, -1);
    if (end == WaitEnd::kRequest) {
      // The point takes the request whatever the user answers.
      if (point_ == nullptr) {
        if (ending_signal() != 0) return kEnd;
        take_interrupt_request();
      } else if (point_->halt_requested()) {
        return kHalted;
      }
      continue;
    }
    if (end != WaitEnd::kReadable) {
      ended_ = true;
      continue;
    }
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      continue;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

}  // namespace kestor
