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

/// format_int() of a 64-bit value (at most max(width, 20) bytes).
std::size_t format_wide_int(char* out, int64_t value, int width);

/// One argument of format_to(): a 16-bit integer, a wide integer, a double
/// or a string.
class FormatArg {
 public:
  enum class Kind : uint8_t { kInt, kWide, kDouble, kText };
  /// Integers print as 16-bit values, as kestor's counts do: a wider int is
  /// reduced modulo 65536.
  FormatArg(int value) : kind_(Kind::kInt), int_(static_cast<int16_t>(value)) {}
  /// A count that prints in full: the 32-bit counts of lots of any size.
  static FormatArg wide(int64_t value) {
    FormatArg arg(0);
    arg.kind_ = Kind::kWide;
    arg.wide_ = value;
    return arg;
  }
  FormatArg(double value) : kind_(Kind::kDouble), double_(value) {}
  FormatArg(std::string_view text) : kind_(Kind::kText), text_(text) {}
  FormatArg(const char* text) : kind_(Kind::kText), text_(text) {}

  Kind kind() const { return kind_; }
  int16_t as_int() const { return int_; }
  int64_t as_wide() const { return wide_; }
  double as_double() const { return double_; }
  std::string_view as_text() const { return text_; }

 private:
  Kind kind_;
  int16_t int_ = 0;
  int64_t wide_ = 0;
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
/// Conversions: %d (integer, 16-bit or wide), %s, %lf or %f (double, fixed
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
