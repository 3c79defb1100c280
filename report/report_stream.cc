// Buffered CR LF text output.
#include "report/report_stream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestor {

FdSink::~FdSink() {
  if (fd_ >= 0) ::close(fd_);
}

bool FdSink::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    if (n == 0) {
      error_ = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void ReportStream::put(std::string_view text) {
  for (const char c : text) {
    // Room for a CR LF pair at every step.
    if (used_ + 2 > kBufferSize) flush();
    if (c == '\n') buffer_[used_++] = '\r';
    buffer_[used_++] = c;
  }
}

void ReportStream::print(const char* fmt, std::initializer_list<FormatArg> args) {
  scratch_.clear();
  format_to(scratch_, fmt, args);
  put(scratch_.view());
}

bool ReportStream::flush() {
  if (used_ > 0) {
    if (!failed_ && !sink_.write(buffer_, used_)) {
      failed_ = true;
      error_ = sink_.error();
    }
    used_ = 0;
  }
  return !failed_;
}

}  // namespace kestor
