// The printf subset in which every console and report text is written, with
// one rounding rule for doubles on every platform: the double's digits are
// taken from its value rounded to 16 significant digits, and the last printed
// digit is rounded half up from that form (1.0625 with 3 decimals is 1.063,
// 0.03125 with 4 decimals is 0.0313). Doubles print in fixed notation at
// every magnitude; digits past the 16th significant one print as 0. No
// locale is consulted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace kestor {

// kestor prints doubles only in fixed notation (%lf); %g serves kestor-oc's
// figures.

/// Longest text format_fixed() writes: a double's 309 integer digits, sign,
/// point and decimals.
inline constexpr std::size_t kFixedCapacity = 400;

/// Writes `value` in fixed notation with `decimals` decimals, right-aligned in
/// at least `width` columns, to `out` (room for kFixedCapacity bytes, or
/// `width` if larger). Returns the number of bytes written.
/// REQUIRES: 0 <= decimals <= 20, width <= 200.
std::size_t format_fixed(char* out, double value, int decimals, int width);

/// Writes `value` with `significant` significant digits (1 to 16) as
/// printf's %g chooses: fixed notation for powers of ten from -4 to
/// significant - 1, exponent form otherwise, trailing zeros dropped; the last
/// digit rounded half up from the 16-digit form. Room: 32 bytes, or `width`.
std::size_t format_general(char* out, double value, int significant, int width);

/// Writes the 16-bit `value` in decimal, right-aligned in at least `width`
/// columns. Returns the number of bytes written (at most max(width, 6)).
std::size_t format_int(char* out, int16_t value, int width);
/// A wider value is not reduced to 16 bits on the way in: format_wide_int().
std::size_t format_int(char* out, int value, int width) = delete;

/// format_int() of a 64-bit value (at most max(width, 20) bytes).
std::size_t format_wide_int(char* out, int64_t value, int width);

/// One argument of format_to(): an integer, a double or a string.
///
/// An integer prints as the value of its own type, in full: an int16_t as
/// the 16-bit value it holds, an int or an int64_t or a std::size_t as it
/// stands. A 16-bit count of kestor computed in int (n + 1, or the difference
/// of two int16_t, which C++ promotes to int) prints in full too, so code
/// that prints kestor's 16-bit arithmetic brings the value back to int16_t
/// itself. Every standard signed and unsigned integer type has its own
/// constructor, so no integer converts to another on the way in; bool, the
/// character types and enumerations are refused rather than printed as
/// numbers.
class FormatArg {
 public:
  enum class Kind : uint8_t { kInt, kUnsigned, kDouble, kText };

  FormatArg(short value) : kind_(Kind::kInt), int_(value) {}
  FormatArg(int value) : kind_(Kind::kInt), int_(value) {}
  FormatArg(long value) : kind_(Kind::kInt), int_(value) {}
  FormatArg(long long value) : kind_(Kind::kInt), int_(value) {}
  FormatArg(unsigned short value) : kind_(Kind::kInt), int_(value) {}
  FormatArg(unsigned value) : kind_(Kind::kUnsigned), unsigned_(value) {}
  FormatArg(unsigned long value) : kind_(Kind::kUnsigned), unsigned_(value) {}
  FormatArg(unsigned long long value) : kind_(Kind::kUnsigned), unsigned_(value) {}
  /// bool, char, signed char, unsigned char, char8_t, char16_t, char32_t,
  /// wchar_t and enumerations: an exact match here, so none of them is
  /// promoted to int.
  template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
  FormatArg(T) = delete;
  FormatArg(double value) : kind_(Kind::kDouble), double_(value) {}
  FormatArg(std::string_view text) : kind_(Kind::kText), text_(text) {}
  FormatArg(const char* text) : kind_(Kind::kText), text_(text) {}

  Kind kind() const { return kind_; }
  /// The value of a kInt argument.
  int64_t as_int() const { return int_; }
  /// The value of a kUnsigned argument.
  uint64_t as_unsigned() const { return unsigned_; }
  double as_double() const { return double_; }
  std::string_view as_text() const { return text_; }

 private:
  Kind kind_;
  int64_t int_ = 0;
  uint64_t unsigned_ = 0;
  double double_ = 0.0;
  std::string_view text_;
};

/// Fixed-capacity text that format_to() appends to.
class Text {
 public:
  static constexpr std::size_t kCapacity = 4096;

  void clear() { size_ = 0; }
  /// Appends what fits; bytes beyond the capacity are dropped.
  void append(std::string_view bytes);
  std::string_view view() const { return {data_, size_}; }
  /// Room for a conversion written in place; commit() appends it.
  char* tail() { return data_ + size_; }
  std::size_t room() const { return kCapacity - size_; }
  void commit(std::size_t n) { size_ += n; }

 private:
  char data_[kCapacity];
  std::size_t size_ = 0;
};

/// Appends `fmt` to `out` with its conversions replaced by `args` in order.
/// Conversions: %d (integer, as its type holds it), %s, %lf or %f (double, fixed
/// notation, 6 decimals unless .P is given), %g (double, .P significant
/// digits, 6 unless given), %% ; each may have a width (%5d, %8.3lf), padded
/// on the left, or on the right after the flag '-' (%-30s). A conversion
/// whose argument is missing or of another kind is written as it stands.
void format_to(Text& out, const char* fmt, std::initializer_list<FormatArg> args = {});

/// format_to() into a string, without a capacity limit.
void format_to(std::string& out, const char* fmt, std::initializer_list<FormatArg> args = {});

/// The text of format_to() as a new string.
std::string formatted(const char* fmt, std::initializer_list<FormatArg> args = {});

}  // namespace kestor
