// Formatted reading of decimal integers and doubles.
#include "text/number_reader.h"

#include <cstdio>
#include <cstdlib>

namespace kestor {

namespace {

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

/// Skips white space; returns the first other byte, or kEnd or kHalted.
int skip_space(ByteSource& in) {
  int c = in.peek();
  while (c >= 0 && is_space(c)) {
    in.take();
    c = in.peek();
  }
  return c;
}

/// Takes an optional sign; returns true iff it was a minus.
bool take_sign(ByteSource& in, int& c) {
  if (c != '+' && c != '-') return false;
  const bool negative = c == '-';
  in.take();
  c = in.peek();
  return negative;
}

}  // namespace

ReadResult read_int16(ByteSource& in, int16_t& value) {
  int c = skip_space(in);
  if (c == ByteSource::kHalted) return ReadResult::kHalted;
  const bool negative = take_sign(in, c);
  bool any_digit = false;
  uint32_t modulo = 0;  // the value so far, modulo 65536
  while (is_digit(c)) {
    modulo = (modulo * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
    any_digit = true;
    in.take();
    c = in.peek();
  }
  if (c == ByteSource::kHalted) return ReadResult::kHalted;
  if (!any_digit) return ReadResult::kNoNumber;
  if (negative) modulo = (0x10000 - modulo) & 0xFFFF;
  value = static_cast<int16_t>(static_cast<uint16_t>(modulo));
  return ReadResult::kNumber;
}

ReadResult read_double(ByteSource& in, double& value) {
  // The number is kept as its significant digits K and a power of ten E,
  // value = K * 10^E. Digits beyond kKeep are dropped, a nonzero one leaving
  // a final 1 behind: that keeps the value strictly between the same two
  // neighbours, so strtod rounds it exactly as the full text.
  constexpr int kKeep = 800;
  // Powers of ten past this reach no double, however many digits come first.
  constexpr long long kPowerCap = 1000000;
  // An exponent is kept whole up to this bound, far beyond the longest run of
  // digits it could make up for, and saturates there.
  constexpr long long kExponentCap = 100000000000000000;  // 1e17
  char text[kKeep + 40];
  int kept = 0;
  long long scale = 0;
  bool dropped_nonzero = false;
  bool any_digit = false;

  int c = skip_space(in);
  if (c == ByteSource::kHalted) return ReadResult::kHalted;
  const bool negative = take_sign(in, c);

  auto take_mantissa_digit = [&](bool after_point) {
    if (kept == 0 && c == '0') {
      if (after_point) --scale;
    } else if (kept < kKeep) {
      text[kept++] = static_cast<char>(c);
      if (after_point) --scale;
    } else {
      if (c != '0') dropped_nonzero = true;
      if (!after_point) ++scale;
    }
    any_digit = true;
    in.take();
    c = in.peek();
  };

  while (is_digit(c)) take_mantissa_digit(false);
  if (c == '.') {
    in.take();
    c = in.peek();
    while (is_digit(c)) take_mantissa_digit(true);
  }
  long long exponent = 0;
  if (any_digit && (c == 'e' || c == 'E')) {
    in.take();
    c = in.peek();
    const bool exponent_negative = take_sign(in, c);
    while (is_digit(c)) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
      in.take();
      c = in.peek();
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (c == ByteSource::kHalted) return ReadResult::kHalted;
  if (!any_digit) return ReadResult::kNoNumber;

  if (kept == 0) {
    value = negative ? -0.0 : 0.0;
    return ReadResult::kNumber;
  }
  if (dropped_nonzero) {
    text[kept++] = '1';
    --scale;
  }
  long long power = scale + exponent;
  if (power > kPowerCap) power = kPowerCap;
  if (power < -kPowerCap) power = -kPowerCap;
  std::snprintf(text + kept, sizeof text - static_cast<std::size_t>(kept), "e%lld", power);
  // Only decimal digits and an exponent reach strtod, in the C locale the
  // program never leaves; an overflow gives HUGE_VAL, which is infinite.
  const double magnitude = std::strtod(text, nullptr);
  value = negative ? -magnitude : magnitude;
  return ReadResult::kNumber;
}

}  // namespace kestor
