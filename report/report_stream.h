// The report files as text files in the MS-DOS convention: every line break
// of a text is stored as the two bytes CR LF. Writes are buffered in fixed
// storage and handed to a byte sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "text/format.h"

namespace kestor {

/// Where the bytes of a report end up.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all `size` bytes; returns false (with the system's error number
  /// in error()) when that could not be done.
  virtual bool write(const char* data, std::size_t size) = 0;
  virtual int error() const { return 0; }
};

/// Writes to an open file descriptor, resuming after interruptions. The
/// descriptor is closed with the sink.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override;
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;

  bool write(const char* data, std::size_t size) override;
  int error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

/// A report file being written.
class ReportStream {
 public:
  /// Bytes held before they are handed to the sink.
  static constexpr std::size_t kBufferSize = 1 << 16;

  explicit ReportStream(ByteSink& sink) : sink_(sink) {}
  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;
  ~ReportStream() { flush(); }

  /// Writes `text`, each "\n" as CR LF.
  void put(std::string_view text);
  /// Writes `size` bytes already in the file's form, line breaks as CR LF.
  void put_raw(const char* bytes, std::size_t size);
  /// Writes `fmt` formatted by format_to(), each "\n" as CR LF.
  void print(const char* fmt, std::initializer_list<FormatArg> args = {});
  /// Room for `size` bytes (at most kBufferSize) at the end of the buffer,
  /// to be written in place, line breaks as CR LF; commit() then keeps the
  /// first `used` of them.
  char* reserve(std::size_t size) {
    if (used_ + size > kBufferSize) flush();
    return buffer_ + used_;
  }
  void commit(std::size_t used) { used_ += used; }
  /// Hands everything buffered to the sink. Returns false iff some write to
  /// the sink has failed since the stream was opened.
  bool flush();
  bool failed() const { return failed_; }
  /// The system's error number of the first failed write.
  int error() const { return error_; }

 private:
  ByteSink& sink_;
  char buffer_[kBufferSize];
  std::size_t used_ = 0;
  bool failed_ = false;
  int error_ = 0;
  Text scratch_;
};

}  // namespace kestor
