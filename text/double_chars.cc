// Shortest and exponent-form texts of doubles.
#include "text/double_chars.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestor {

char* scientific_chars_from_printf(char* first, double value, int precision) {
  const int length = std::snprintf(first, kDoubleCharsCapacity, "%.*e", precision, value);
  return first + length;
}

// The shortest digits are the fewest significant digits whose correctly
// rounded %e reads back as the value; the notation is then chosen as
// to_chars chooses it, fixed when it is no longer than the exponent form.
char* shortest_chars_from_printf(char* first, double value) {
  if (!std::isfinite(value)) {
    const char* text =
        std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan") : (value < 0 ? "-inf" : "inf");
    const std::size_t length = std::strlen(text);
    std::memcpy(first, text, length);
    return first + length;
  }
  char* out = first;
  if (std::signbit(value)) *out++ = '-';
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    *out++ = '0';
    return out;
  }
  char sci[kDoubleCharsCapacity];
  int precision = 0;
  for (; precision < 17; ++precision) {
    std::snprintf(sci, sizeof sci, "%.*e", precision, magnitude);
    if (std::strtod(sci, nullptr) == magnitude) break;
  }
  std::snprintf(sci, sizeof sci, "%.*e", precision, magnitude);
  // sci holds "d[.ddd]e[+-]xx": the digits and the power of ten of the first.
  char digits[20];
  int count = 0;
  const char* p = sci;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  const int exp10 = std::atoi(p + 1);
  int exp_digits = 0;
  for (int e = std::abs(exp10); e > 0; e /= 10) ++exp_digits;
  if (exp_digits < 2) exp_digits = 2;
  const int scientific_length = count + (count > 1 ? 1 : 0) + 2 + exp_digits;
  int fixed_length = 0;
  if (exp10 >= 0) {
    fixed_length = exp10 + 1 >= count ? exp10 + 1 : count + 1;
  } else {
    fixed_length = 2 + (-exp10 - 1) + count;
  }
  if (fixed_length <= scientific_length) {
    if (exp10 + 1 >= count) {
      // A whole number: to_chars writes its exact digits, not the shortest
      // digits padded with zeros.
      return out + std::snprintf(out, kDoubleCharsCapacity - 1, "%.0f", magnitude);
    }
    if (exp10 >= 0) {
      for (int i = 0; i < count; ++i) {
        if (i == exp10 + 1) *out++ = '.';
        *out++ = digits[i];
      }
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int i = 0; i < -exp10 - 1; ++i) *out++ = '0';
      std::memcpy(out, digits, static_cast<std::size_t>(count));
      out += count;
    }
    return out;
  }
  *out++ = digits[0];
  if (count > 1) {
    *out++ = '.';
    std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
    out += count - 1;
  }
  return out + std::snprintf(out, 8, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

char* shortest_chars(char* first, double value) {
  return std::to_chars(first, first + kDoubleCharsCapacity, value).ptr;
}

char* scientific_chars(char* first, double value, int precision) {
  return std::to_chars(first, first + kDoubleCharsCapacity, value, std::chars_format::scientific,
                       precision)
      .ptr;
}

#else

char* shortest_chars(char* first, double value) { return shortest_chars_from_printf(first, value); }

char* scientific_chars(char* first, double value, int precision) {
  return scientific_chars_from_printf(first, value, precision);
}

#endif

}  // namespace kestor
