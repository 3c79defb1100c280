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
  /// After a write() that failed: how many of its first bytes reached the
  /// file all the same (a write that fills the disk or meets the file size
  /// limit stores what still fitted).
  virtual std::size_t stored_before_failure() const { return 0; }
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
  std::size_t stored_before_failure() const override { return stored_; }
  bool truncate(std::size_t size) override;
  bool named() const override;

 private:
  int fd_;
  int error_ = 0;
  /// Bytes of the last write() that reached the file.
  std::size_t stored_ = 0;
};

/// How a report reaches its file.
enum class Delivery {
  /// In blocks of the buffer's size: for a report of many rows.
  kBuffered,
  /// Each row as soon as row_done() marks its end. For a small report that
  /// must not lose the rows already made to a disk that another file fills
  /// later.
  kByRow,
};

/// A report file being written, row by row: row_done() marks the end of
/// each row. After a failed write nothing more reaches the sink, and the file
/// is cut back to the end of the last row that reached it in full, so that it
/// always holds whole rows: a prefix of the report that ends at a row's end
/// (empty when not even the first row fitted).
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
  /// Marks the end of a row, where a file cut short may end; under
  /// Delivery::kByRow the row goes to the sink now.
  void row_done() {
    if (failed_) return;
    if (row_end_count_ == kRowEndCapacity) flush();
    row_ends_[row_end_count_++] = written_ + used_;
    if (delivery_ == Delivery::kByRow) flush();
  }
  bool failed() const { return failed_; }
  /// False once the file behind the stream has lost its last name.
  bool named() const { return sink_.named(); }
  /// The system's error number of the first failed write.
  int error() const { return error_; }

 private:
  /// Hands `size` bytes to the sink unless a write has failed before.
  void deliver(const char* bytes, std::size_t size);

  /// Ends of rows still in the buffer that row_done() can hold before the
  /// buffer goes to the sink: a row of the detail report takes 48 bytes.
  static constexpr std::size_t kRowEndCapacity = kBufferSize / 16;

  ByteSink& sink_;
  const Delivery delivery_;
  char buffer_[kBufferSize];
  std::size_t used_ = 0;
  /// Bytes the sink has taken.
  std::size_t written_ = 0;
  /// Where the last row that the sink has taken in full ends.
  std::size_t rows_end_ = 0;
  /// Where the rows still in the buffer end, counted as written_ is, in
  /// increasing order.
  std::size_t row_ends_[kRowEndCapacity];
  std::size_t row_end_count_ = 0;
  bool failed_ = false;
  int error_ = 0;
  Text scratch_;
};

}  // namespace kestor
