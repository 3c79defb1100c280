// Standard input read in blocks; waits end on requests.
#include "control/stdin_source.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    at_start_ = at_start_ && len_ == 0;
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool FdSource::begins_with(std::string_view bytes) {
  if (!at_start_ || pos_ != 0 || bytes.size() > sizeof buffer_) return false;
  // What has arrived beyond the buffer, without waiting for more.
  while (len_ < bytes.size() && !ended_ && wait_readable(fd_, 0) == WaitEnd::kReadable) {
    const ssize_t n = ::read(fd_, buffer_ + len_, sizeof buffer_ - len_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      break;
    }
    len_ += static_cast<std::size_t>(n);
  }
  return len_ >= bytes.size() && std::memcmp(buffer_, bytes.data(), bytes.size()) == 0;
}

}  // namespace kestor
