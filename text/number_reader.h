// The dialogue's answers read from a byte stream as the C library's formatted
// input reads "%d" and "%lf" decimal numbers.
//
// Leading white space is skipped; then every character that can continue a
// number is taken (for an integer a sign and digits; for a double a sign,
// digits, a point and digits, and, after a mantissa with a digit, an exponent
// marker with its sign and digits), and the first character that cannot
// stays pending for the next read. The value is the longest complete number
// at the start of what was taken ("1e+" reads 1). When what was taken holds
// no mantissa digit ("-", ".", "-."), no number is read and what was taken is
// gone. "inf", "nan" and hexadecimal forms are not numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kestor {

/// A stream of input bytes with one byte of look-ahead.
class ByteSource {
 public:
  static constexpr int kEnd = -1;     ///< No more input, now or later.
  static constexpr int kHalted = -2;  ///< The run is to end while input was awaited.

  virtual ~ByteSource() = default;
  /// Returns the next byte (0..255) without taking it, waiting for input if
  /// need be, or kEnd or kHalted.
  virtual int peek() = 0;
  /// Takes the byte that peek() returned.
  virtual void take() = 0;
  /// True iff no byte has been taken yet and the input begins with `bytes`,
  /// as far as it has arrived: it never waits for more.
  virtual bool begins_with(std::string_view /*bytes*/) { return false; }
};

/// A byte source over a fixed block of memory.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const char* data, std::size_t size) : data_(data), size_(size) {}
  int peek() override { return pos_ < size_ ? static_cast<unsigned char>(data_[pos_]) : kEnd; }
  void take() override { ++pos_; }
  bool begins_with(std::string_view bytes) override {
    return pos_ == 0 && size_ >= bytes.size() &&
           std::memcmp(data_, bytes.data(), bytes.size()) == 0;
  }
  /// Bytes not yet taken.
  std::size_t remaining() const { return size_ - pos_; }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

enum class ReadResult : int8_t {
  kNumber,    ///< A number was read and stored.
  kNoNumber,  ///< No number could be read; the variable is unchanged.
  kHalted,    ///< The run is to end; the variable is unchanged.
};

/// Reads a "%d" answer: its full decimal value reduced modulo 65536 into the
/// signed 16-bit range (40000 reads as -25536).
ReadResult read_int16(ByteSource& in, int16_t& value);

/// Reads a "%lf" answer; one too large for a double reads as infinite.
ReadResult read_double(ByteSource& in, double& value);

}  // namespace kestor
