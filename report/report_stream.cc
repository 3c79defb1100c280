// Buffered CR LF text output.
#include "report/report_stream.h"

#include <algorithm>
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
  while (!text.empty()) {
    const std::size_t line = std::min(text.find('\n'), text.size());
    put_raw(text.data(), line);
    if (line == text.size()) break;
    put_raw("\r\n", 2);
    text.remove_prefix(line + 1);
  }
}

void ReportStream::put_raw(const char* bytes, std::size_t size) {
  if (used_ + size > kBufferSize) {
    flush();
    if (size > kBufferSize) {
      if (!failed_ && !sink_.write(bytes, size)) {
        failed_ = true;
        error_ = sink_.error();
      }
      return;
    }
  }
  std::memcpy(buffer_ + used_, bytes, size);
  used_ += size;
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
