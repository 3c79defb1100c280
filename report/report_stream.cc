// Buffered CR LF text output.
#include "report/report_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestor {

FdSink::~FdSink() {
  if (fd_ >= 0) ::close(fd_);
}

bool FdSink::write(const char* data, std::size_t size) {
  stored_ = 0;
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
    stored_ += static_cast<std::size_t>(n);
  }
  return true;
}

bool FdSink::truncate(std::size_t size) {
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool FdSink::named() const {
  struct stat status;
  return ::fstat(fd_, &status) != 0 || status.st_nlink > 0;
}

void ReportStream::deliver(const char* bytes, std::size_t size) {
  if (failed_) return;
  const bool stored = sink_.write(bytes, size);
  // The rows that reached the file in full: all of them, or those within the
  // part of the bytes that the file took before the write failed. The
  // buffer's rows end within these bytes (the buffer goes to the sink whole).
  const std::size_t reached = written_ + (stored ? size : sink_.stored_before_failure());
  for (std::size_t i = 0; i < row_end_count_ && row_ends_[i] <= reached; ++i) {
    rows_end_ = row_ends_[i];
  }
  row_end_count_ = 0;
  if (stored) {
    written_ += size;
    return;
  }
  failed_ = true;
  error_ = sink_.error();
  // What follows the last whole row, a part of a row or of a header, goes.
  sink_.truncate(rows_end_);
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
      deliver(bytes, size);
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
    deliver(buffer_, used_);
    used_ = 0;
  }
  return !failed_;
}

}  // namespace kestor
