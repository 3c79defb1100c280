// Locale-free fixed-notation printing of doubles and integers.
#include "text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "text/double_chars.h"

namespace kestor {

namespace {

/// Right-aligns the `len` bytes at the start of `out` in `width` columns.
std::size_t pad_left(char* out, std::size_t len, int width) {
  // Text that already fills the columns is left whole; a width never cuts it.
  if (width <= 0 || len >= static_cast<std::size_t>(width)) return len;
  const std::size_t pad = static_cast<std::size_t>(width) - len;
  // The move comes before the blanks, which would overwrite the text, and is a memmove because the
  // two ranges overlap when the padding is shorter than the text.
  std::memmove(out + pad, out, len);
  std::memset(out, ' ', pad);
  return static_cast<std::size_t>(width);
}

/// The 16 significant digits of a finite, nonzero magnitude, correctly
/// rounded, and the power of ten of the first of them.
void sixteen_digits(double magnitude, char (&digits)[16], int& exp10) {
  char sci[kDoubleCharsCapacity];
  char* const end = scientific_chars(sci, magnitude, 15);
  // sci holds "d.ddddddddddddddde[+-]xx".
  digits[0] = sci[0];
  // Skips the first digit and the point; the other 15 digits end at index 16, the 'e' is at 17 and
  // the exponent's sign at 18.
  std::memcpy(digits + 1, sci + 2, 15);
  // from_chars reads a minus but refuses a plus, so a plus is stepped over.
  std::from_chars(sci + 18 + (sci[18] == '+'), end, exp10);
}

}  // namespace

std::size_t format_fixed(char* out, double value, int decimals, int width) {
  std::size_t len = 0;
  // signbit also sees the minus of -0.0, which value < 0 would miss. The sign stays even if all
  // printed digits round to 0.
  if (std::signbit(value)) out[len++] = '-';
  if (std::isnan(value) || std::isinf(value)) {
    std::memcpy(out + len, std::isnan(value) ? "nan" : "inf", 3);
    return pad_left(out, len + 3, width);
  }
  const double magnitude = std::fabs(value);

  // The 16 significant digits of the value, correctly rounded, and the power
  // of ten of the first of them.
  char digits[16];
  int exp10 = 0;
  // Zero has no leading significant digit, so it skips sixteen_digits() and uses sixteen zeros
  // with exponent 0.
  if (magnitude == 0.0) {
    std::memset(digits, '0', sizeof digits);
  } else {
    sixteen_digits(magnitude, digits, exp10);
  }
  // The digit at 10^power. Places before the first digit or past the sixteenth read as 0, which
  // supplies both the zeros of 0.001 and the tail of 1e20.
  auto digit_at = [&](int power) -> int {
    const int index = exp10 - power;
    return index >= 0 && index < 16 ? digits[index] - '0' : 0;
  };

  // Printed digits, from the highest integer position down to the last
  // decimal, with one spare position in front for a carry.
  const int top = exp10 > 0 ? exp10 : 0;
  // Integer places, decimals and the units place: 12.5 with one decimal has top 1 and count 3. The
  // largest case, 308 + 20 + 1, fits printed with its spare place.
  const int count = top + decimals + 1;
  char printed[kFixedCapacity];
  printed[0] = 0;
  for (int i = 0; i < count; ++i) printed[i + 1] = static_cast<char>(digit_at(top - i));
  // Only the first dropped digit decides: 1.0625 with 3 decimals drops a 5 and becomes 1.063.
  if (digit_at(-decimals - 1) >= 5) {
    int i = count;
    while (printed[i] == 9) printed[i--] = 0;
    // The spare 0 in front stops the carry: 9.99 with one decimal goes from 0 9 9 to 1 0 0 and
    // prints 10.0.
    ++printed[i];
  }

  int first = printed[0] != 0 ? 0 : 1;
  for (int i = first; i <= count; ++i) {
    // Index top + 2 is the first decimal. With no decimals the loop ends before it, so no point is
    // written.
    if (i == top + 2) out[len++] = '.';
    out[len++] = static_cast<char>('0' + printed[i]);
  }
  return pad_left(out, len, width);
}

std::size_t format_general(char* out, double value, int significant, int width) {
  if (significant < 1) significant = 1;
  if (significant > 16) significant = 16;
  const double magnitude = std::fabs(value);
  // These have no significant digits to choose from; with no decimals, format_fixed() writes 0,
  // -0, nan or inf.
  if (std::isnan(value) || std::isinf(value) || magnitude == 0.0) {
    return format_fixed(out, value, 0, width);
  }
  char digits[16];
  int exp10 = 0;
  sixteen_digits(magnitude, digits, exp10);
  // Round half up to `significant` digits; a carry out of the first digit
  // moves the power of ten.
  char kept[17];
  for (int i = 0; i < significant; ++i) kept[i] = static_cast<char>(digits[i] - '0');
  // With all 16 digits kept there is no next digit to read, hence the test on `significant` first.
  if (significant < 16 && digits[significant] >= '5') {
    int i = significant - 1;
    while (i >= 0 && kept[i] == 9) kept[i--] = 0;
    // A carry past the first digit means all kept digits were 9: 9.9999996 to six digits becomes 1
    // with exp10 one higher, printed as 10.
    if (i >= 0) {
      ++kept[i];
    } else {
      kept[0] = 1;
      for (int j = 1; j < significant; ++j) kept[j] = 0;
      ++exp10;
    }
  }
  int used = significant;
  while (used > 1 && kept[used - 1] == 0) --used;

  std::size_t len = 0;
  if (value < 0) out[len++] = '-';
  // The notation is chosen after rounding, since a carry can cross the limit: 999999.5 to six
  // digits prints 1e+06, not 1000000.
  if (exp10 < -4 || exp10 >= significant) {
    out[len++] = static_cast<char>('0' + kept[0]);
    if (used > 1) {
      out[len++] = '.';
      for (int i = 1; i < used; ++i) out[len++] = static_cast<char>('0' + kept[i]);
    }
    out[len++] = 'e';
    out[len++] = exp10 < 0 ? '-' : '+';
    const int e = exp10 < 0 ? -exp10 : exp10;
    // The exponent has at least two digits, a third only from 100 on.
    if (e >= 100) out[len++] = static_cast<char>('0' + e / 100);
    out[len++] = static_cast<char>('0' + e / 10 % 10);
    out[len++] = static_cast<char>('0' + e % 10);
    return pad_left(out, len, width);
  }
  // Fixed notation: the integer digits (or 0), then the decimals that are kept.
  if (exp10 < 0) {
    out[len++] = '0';
    out[len++] = '.';
    for (int i = 0; i < -exp10 - 1; ++i) out[len++] = '0';
    for (int i = 0; i < used; ++i) out[len++] = static_cast<char>('0' + kept[i]);
  } else {
    // Trailing zeros dropped from `kept` are put back where they hold integer places: 100 has one
    // used digit but prints three.
    for (int i = 0; i <= exp10; ++i) out[len++] = static_cast<char>('0' + (i < used ? kept[i] : 0));
    if (used > exp10 + 1) {
      out[len++] = '.';
      for (int i = exp10 + 1; i < used; ++i) out[len++] = static_cast<char>('0' + kept[i]);
    }
  }
  return pad_left(out, len, width);
}

namespace {

/// The decimal of `magnitude`, after a minus sign if `negative`,
/// right-aligned in at least `width` columns.
std::size_t format_decimal(char* out, uint64_t magnitude, bool negative, int width) {
  // The two characters of n stand at offset 2 * n, so one division yields two digits.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Digits from the right, two at a time, then the padding and the sign.
  char digits[24];
  // Filled from the end; 20 digits of the largest 64-bit value and a sign fit in the 24 bytes.
  char* p = digits + sizeof digits;
  while (magnitude >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + (magnitude % 100) * 2, 2);
    magnitude /= 100;
  }
  // The last step writes one or two digits, so there is no leading zero, and a magnitude of 0
  // still prints 0.
  if (magnitude >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + magnitude * 2, 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  if (negative) *--p = '-';
  const int length = static_cast<int>(digits + sizeof digits - p);
  std::size_t n = 0;
  for (int pad = width - length; pad > 0; --pad) out[n++] = ' ';
  std::memcpy(out + n, p, static_cast<std::size_t>(length));
  return n + static_cast<std::size_t>(length);
}

}  // namespace

std::size_t format_int(char* out, int16_t value, int width) {
  return format_wide_int(out, value, width);
}

std::size_t format_wide_int(char* out, int64_t value, int width) {
  // Subtracting in unsigned arithmetic gives the lowest int64_t its magnitude 9223372036854775808,
  // where negating the signed value would overflow.
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return format_decimal(out, magnitude, value < 0, width);
}

void Text::append(std::string_view bytes) {
  const std::size_t n = bytes.size() < room() ? bytes.size() : room();
  std::memcpy(data_ + size_, bytes.data(), n);
  size_ += n;
}

namespace {

/// The formatter over any text that takes append(std::string_view).
template <class Out>
void format_into(Out& out, const char* fmt, std::initializer_list<FormatArg> args) {
  // `literal` marks the start of the text not yet written; it is flushed at each '%' and once more
  // at the end.
  const FormatArg* arg = args.begin();
  const char* literal = fmt;
  const char* p = fmt;
  while (*p != '\0') {
    if (*p != '%') {
      ++p;
      continue;
    }
    out.append(std::string_view{literal, static_cast<std::size_t>(p - literal)});
    // Kept so that a conversion that does not fit can be copied out unchanged.
    const char* percent = p++;
    if (*p == '%') {
      out.append(std::string_view{"%"});
      literal = ++p;
      continue;
    }
    const bool left = *p == '-';
    if (left) ++p;
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = -1;
    if (*p == '.') {
      precision = 0;
      ++p;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    if (*p == 'l') ++p;
    // At the end of the format p stays on the terminating zero, so a lone '%' at the end is
    // written as it stands and the loop stops.
    const char conversion = *p != '\0' ? *p++ : '\0';
    literal = p;

    using Kind = FormatArg::Kind;
    const Kind wanted = conversion == 'd'                        ? Kind::kInt
                        : conversion == 'f' || conversion == 'g' ? Kind::kDouble
                                                                 : Kind::kText;
    // The end test comes first, so no argument is read past the last. %d takes signed and unsigned
    // integers alike.
    const bool fits =
        arg != args.end() &&
        (arg->kind() == wanted || (wanted == Kind::kInt && arg->kind() == Kind::kUnsigned));
    if ((conversion != 'd' && conversion != 'f' && conversion != 'g' && conversion != 's') ||
        !fits) {
      // The argument is not used up: "%d %s" with only the text x prints "%d x".
      out.append(std::string_view{percent, static_cast<std::size_t>(p - percent)});
      continue;
    }
    // Numbers are converted with width 0 and padded below, so a wide column takes no room here.
    char field[kFixedCapacity + 200];
    std::size_t n = 0;
    switch (arg->kind()) {
      case Kind::kInt:
        n = format_wide_int(field, arg->as_int(), 0);
        break;
      case Kind::kUnsigned:
        n = format_decimal(field, arg->as_unsigned(), false, 0);
        break;
      case Kind::kDouble:
        n = conversion == 'g'
                ? format_general(field, arg->as_double(), precision < 0 ? 6 : precision, 0)
                : format_fixed(field, arg->as_double(), precision < 0 ? 6 : precision, 0);
        break;
      case Kind::kText:
        break;
    }
    const std::string_view text =
        arg->kind() == Kind::kText ? arg->as_text() : std::string_view{field, n};
    // Padding to the width, on the left unless the '-' flag asks for the right.
    static constexpr std::string_view kBlanks = "                                ";
    std::size_t pad = width > 0 && text.size() < static_cast<std::size_t>(width)
                          ? static_cast<std::size_t>(width) - text.size()
                          : 0;
    // Leaves pad at 0, so of the two calls below only the first that runs writes blanks.
    auto blanks = [&] {
      for (; pad > 0; pad -= std::min(pad, kBlanks.size())) {
        out.append(kBlanks.substr(0, std::min(pad, kBlanks.size())));
      }
    };
    if (!left) blanks();
    out.append(text);
    blanks();
    ++arg;
  }
  out.append(std::string_view{literal, static_cast<std::size_t>(p - literal)});
}

}  // namespace

void format_to(Text& out, const char* fmt, std::initializer_list<FormatArg> args) {
  format_into(out, fmt, args);
}

void format_to(std::string& out, const char* fmt, std::initializer_list<FormatArg> args) {
  format_into(out, fmt, args);
}

std::string formatted(const char* fmt, std::initializer_list<FormatArg> args) {
  std::string out;
  format_into(out, fmt, args);
  return out;
}

}  // namespace kestor
