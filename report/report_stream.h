// The report files as text files in the MS-DOS convention: every line break
// of a text is stored as the two bytes CR LF. Writes are buffered in fixed
// storage and handed to a byte sink, in blocks or row by row.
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
  /// Cuts what has been written back to its first `size` bytes; false when
  /// that cannot be done (the sink cannot take bytes back).
  virtual bool truncate(std::size_t /*size*/) { return false; }
  /// False once the file has lost its last name (it, or its folder, has been
  /// deleted), so that what was written can no longer be found.
  virtual bool named() const { return true; }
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
  bool truncate(std::size_t size) override;
  bool named() const override;

 private:
  int fd_;
  int error_ = 0;
};

/// How a report reaches its file.
enum class Delivery {
  /// In blocks of the buffer's size; a failed write leaves what fitted.
  kBuffered,
  /// Each row as row_done() marks its end; a failed write cuts the file back
  /// to the end of the last row written, so the file always holds whole rows
  /// (a prefix of the report that ends at a row's end). For a small report
  /// that must not lose the rows already made to a disk that another file
  /// fills later.
  kByRow,
};

/// A report file being written. After a failed write nothing more reaches
/// the sink.
class ReportStream {
 public:
  /// Bytes held before they are handed to the sink.
  static constexpr std::size_t kBufferSize = 1 << 16;

  explicit ReportStream(ByteSink& sink, Delivery delivery = Delivery::kBuffered)
      : sink_(sink), delivery_(delivery) {}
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
  /// Marks the end of a row: under Delivery::kByRow the row goes to the sink
  /// now; under kBuffered nothing happens.
  void row_done();
  bool failed() const { return failed_; }
  /// False once the file behind the stream has lost its last name.
  bool named() const { return sink_.named(); }
  /// The system's error number of the first failed write.
  int error() const { return error_; }

 private:
  /// Hands `size` bytes to the sink unless a write has failed before.
  void deliver(const char* bytes, std::size_t size);

  ByteSink& sink_;
  const Delivery delivery_;
  char buffer_[kBufferSize];
  std::size_t used_ = 0;
  /// Bytes the sink has taken.
  std::size_t written_ = 0;
  /// Under kByRow: written_ at the end of the last row.
  std::size_t rows_end_ = 0;
  bool failed_ = false;
  int error_ = 0;
  Text scratch_;
};

}  // namespace kestor
