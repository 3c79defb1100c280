// Exact decimals: reading, comparing, and the complement of a probability,
// all on the digits themselves.
#include "text/exact_decimal.h"

#include <algorithm>

namespace kestor {

namespace {

constexpr int64_t kExponentLimit = 1000000000000000;  // 10^15

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// The canonical form of (-1)^negative * digits * 10^exponent, `digits` any
/// string of decimal digits.
ExactDecimal canonical(bool negative, std::string digits, int64_t exponent) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return {};
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<int64_t>(digits.size() - 1 - last);
  return {negative, digits.substr(first, last - first + 1), exponent};
}

/// The power of ten just above the leading digit: a nonzero value lies in
/// [10^(lead - 1), 10^lead).
int64_t lead(const ExactDecimal& value) {
  return static_cast<int64_t>(value.digits.size()) + value.exponent;
}

}  // namespace

ExactDecimal ExactDecimal::whole(uint64_t value) { return fraction(value, 0); }

ExactDecimal ExactDecimal::fraction(uint64_t numerator, int64_t scale) {
  return canonical(false, std::to_string(numerator), -scale);
}

std::optional<ExactDecimal> read_exact_decimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;
  int64_t exponent = 0;
  while (i < text.size() && is_digit(text[i])) digits += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      digits += text[i++];
      --exponent;
    }
  }
  if (digits.empty()) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool below = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) below = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    int64_t power = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      power = std::min(kExponentLimit, power * 10 + (text[i] - '0'));
    }
    exponent += below ? -power : power;
  }
  if (i != text.size()) return std::nullopt;
  ExactDecimal value = canonical(negative, std::move(digits), exponent);
  if (value.is_zero()) value.negative = false;
  return value;
}

int compare(const ExactDecimal& a, const ExactDecimal& b) {
  auto sign = [](const ExactDecimal& v) { return v.is_zero() ? 0 : v.negative ? -1 : 1; };
  if (sign(a) != sign(b)) return sign(a) < sign(b) ? -1 : 1;
  if (sign(a) == 0) return 0;
  // The magnitudes: first by the place of the leading digit, then digit by
  // digit from it, where a missing digit is a 0 (the digits end in no zero).
  int magnitude = 0;
  if (lead(a) != lead(b)) {
    magnitude = lead(a) < lead(b) ? -1 : 1;
  } else {
    const int order = a.digits.compare(b.digits);
    magnitude = order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  return a.negative ? -magnitude : magnitude;
}

ExactDecimal clamped(const ExactDecimal& value, const ExactDecimal& low, const ExactDecimal& high) {
  if (compare(value, low) < 0) return low;
  if (compare(value, high) > 0) return high;
  return value;
}

ExactDecimal one_minus(const ExactDecimal& value) {
  if (value.is_zero()) return ExactDecimal::whole(1);
  if (value.exponent >= 0) return {};  // the value is 1
  // value = D / 10^s with D < 10^s: 1 - value = (10^s - D) / 10^s, and
  // 10^s - D is D's nines' complement in s digits plus one.
  const int64_t scale = -value.exponent;
  std::string digits(static_cast<std::size_t>(scale) - value.digits.size(), '0');
  digits += value.digits;
  for (char& c : digits) c = static_cast<char>('9' - (c - '0'));
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      break;
    }
    digits[i] = '0';
  }
  return canonical(false, std::move(digits), value.exponent);
}

ExactDecimal scaled(const ExactDecimal& value, int64_t power) {
  ExactDecimal out = value;
  if (!out.is_zero()) out.exponent += power;
  return out;
}

int64_t nearest_whole_of_product(const ExactDecimal& value, uint32_t factor) {
  if (value.is_zero() || factor == 0) return 0;
  // The digits times the factor, schoolbook from the last digit; each step's
  // carry stays below 2^32 * 10.
  std::string product;
  uint64_t carry = 0;
  for (std::size_t i = value.digits.size(); i-- > 0;) {
    const uint64_t t = static_cast<uint64_t>(value.digits[i] - '0') * factor + carry;
    product += static_cast<char>('0' + t % 10);
    carry = t / 10;
  }
  for (; carry > 0; carry /= 10) product += static_cast<char>('0' + carry % 10);
  std::reverse(product.begin(), product.end());
  // product * 10^exponent is at most the factor: its whole part fits.
  if (value.exponent >= 0) {
    product.append(static_cast<std::size_t>(value.exponent), '0');
    return std::stoll(product);
  }
  const int64_t places = -value.exponent;
  if (places > static_cast<int64_t>(product.size())) {
    // Below 0.1: a half or more only when the first place after the point
    // is reached, which it is not.
    return 0;
  }
  const std::size_t whole_digits = product.size() - static_cast<std::size_t>(places);
  const int64_t whole = whole_digits == 0 ? 0 : std::stoll(product.substr(0, whole_digits));
  return product[whole_digits] >= '5' ? whole + 1 : whole;
}

std::string decimal_text(const ExactDecimal& value) {
  if (value.is_zero()) return "0";
  std::string text = value.negative ? "-" : "";
  const int64_t places = lead(value);
  if (value.exponent >= 0) {
    text += value.digits;
    text.append(static_cast<std::size_t>(value.exponent), '0');
  } else if (places > 0) {
    text += value.digits.substr(0, static_cast<std::size_t>(places));
    text += '.';
    text += value.digits.substr(static_cast<std::size_t>(places));
  } else {
    text += "0.";
    text.append(static_cast<std::size_t>(-places), '0');
    text += value.digits;
  }
  return text;
}

}  // namespace kestor
