// A decimal number held exactly as it was typed: the digits of its text and
// a power of ten, so that 0.80 is 8/10 and not the double nearest it. The
// risk levels travel so from the command line to the comparisons that must
// tell a probability that equals the level typed from one just above it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestor {

/// The value (-1)^negative * digits * 10^exponent, held canonically: no
/// leading or trailing zero in `digits`, which is empty for zero (then
/// `negative` is false and `exponent` 0). Two equal values hold the same
/// members.
struct ExactDecimal {
  bool negative = false;
  std::string digits;  ///< The significant decimal digits, '1'..'9' at both ends.
  int64_t exponent = 0;

  /// The whole number `value`.
  static ExactDecimal whole(uint64_t value);
  /// `numerator` / 10^`scale`: fraction(5, 1) is 0.5.
  static ExactDecimal fraction(uint64_t numerator, int64_t scale);

  bool is_zero() const { return digits.empty(); }
  friend bool operator==(const ExactDecimal&, const ExactDecimal&) = default;
};

/// Reads a whole text of the form [+-](digits[.digits] | .digits)[(e|E)[+-]digits]
/// exactly; nothing when the text is not of that form. An exponent beyond
/// 10^15 in size is held as 10^15: every such value is far outside any range
/// it is compared with.
std::optional<ExactDecimal> read_exact_decimal(std::string_view text);

/// -1, 0 or 1 as a is below, equal to or above b.
int compare(const ExactDecimal& a, const ExactDecimal& b);

/// `value` brought into [low, high]. REQUIRES: low <= high.
ExactDecimal clamped(const ExactDecimal& value, const ExactDecimal& low, const ExactDecimal& high);

/// 1 - value. REQUIRES: 0 <= value <= 1.
ExactDecimal one_minus(const ExactDecimal& value);

/// value * 10^power: scaled(x, -2) is x percent.
ExactDecimal scaled(const ExactDecimal& value, int64_t power);

/// The whole number nearest value * factor, a half rounded away from zero,
/// worked out on the digits, so that 0.0125 of 200 is 3 and not the 2 that
/// the double nearest 0.0125 would give. REQUIRES: 0 <= value <= 1.
int64_t nearest_whole_of_product(const ExactDecimal& value, uint32_t factor);

/// The value in plain decimal notation ("0.8", "-12", "0.000125"), for
/// messages and tests. REQUIRES: the exponent lies within +-10^6.
std::string decimal_text(const ExactDecimal& value);

}  // namespace kestor
