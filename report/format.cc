// Locale-free fixed-notation printing of doubles and 16-bit integers.
#include "report/format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace kestor {

namespace {

/// Right-aligns the `len` bytes at the start of `out` in `width` columns.
std::size_t pad_left(char* out, std::size_t len, int width) {
  // A width of 0 or less, or text that already fills the field, leaves the text as it is: a narrow
  // width never cuts it.
  if (width <= 0 || len >= static_cast<std::size_t>(width)) return len;
  const std::size_t pad = static_cast<std::size_t>(width) - len;
  // The two ranges can overlap, hence memmove; the blanks come after the move, or they would
  // overwrite text still to be moved.
  std::memmove(out + pad, out, len);
  std::memset(out, ' ', pad);
  return static_cast<std::size_t>(width);
}

}  // namespace

// Takes 16 significant digits from to_chars and rounds them to `decimals` places itself, halves
// away from zero. Positions beyond the sixteenth digit print as 0. No terminating null is written,
// and the returned length includes the padding.
std::size_t format_fixed(char* out, double value, int decimals, int width) {
  std::size_t len = 0;
  // signbit also sees the sign of -0.0, and a negative value that rounds to zero keeps its sign:
  // -0.001 with 2 decimals gives -0.00.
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
  if (magnitude == 0.0) {
    std::memset(digits, '0', sizeof digits);
  } else {
    char sci[32];
    const auto res = std::to_chars(sci, sci + sizeof sci, magnitude,
                                   std::chars_format::scientific, 15);
    // sci holds "d.ddddddddddddddde[+-]xx".
    digits[0] = sci[0];
    std::memcpy(digits + 1, sci + 2, 15);
    // from_chars accepts a minus sign but no plus sign, so a '+' has to be skipped.
    std::from_chars(sci + 18 + (sci[18] == '+'), res.ptr, exp10);
  }
  // Digit at ten to the `power`: for 123.45 exp10 is 2, so power 2 gives index 0, the digit 1.
  // Powers outside the 16 digits give 0.
  auto digit_at = [&](int power) -> int {
    const int index = exp10 - power;
    return index >= 0 && index < 16 ? digits[index] - '0' : 0;
  };

  // Printed digits, from the highest integer position down to the last
  // decimal, with one spare position in front for a carry.
  const int top = exp10 > 0 ? exp10 : 0;
  const int count = top + decimals + 1;
  char printed[kFixedCapacity];
  printed[0] = 0;
  for (int i = 0; i < count; ++i) printed[i + 1] = static_cast<char>(digit_at(top - i));
  // The first dropped digit alone decides. For 9.996 with 2 decimals, printed holds 0 9 9 9 and
  // the dropped digit is 6: the nines turn to 0 and the spare position to 1, giving 10.00. That
  // spare 0 also stops the loop.
  if (digit_at(-decimals - 1) >= 5) {
    int i = count;
    while (printed[i] == 9) printed[i--] = 0;
    ++printed[i];
  }

  int first = printed[0] != 0 ? 0 : 1;
  for (int i = first; i <= count; ++i) {
    // Indexes 1 to top + 1 are the integer digits, so the point precedes top + 2; with 0 decimals
    // the loop ends earlier and writes no point.
    if (i == top + 2) out[len++] = '.';
    out[len++] = static_cast<char>('0' + printed[i]);
  }
  return pad_left(out, len, width);
}

std::size_t format_int(char* out, int16_t value, int width) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Digits from the right, two at a time, then the padding and the sign.
  char digits[8];
  char* p = digits + sizeof digits;
  // Unsigned negation turns -32768 into 32768, which int16_t itself could not hold.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  // 12345 stores 45, then 23, and leaves 1 for the single-digit branch, so no leading zero
  // appears.
  while (magnitude >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + (magnitude % 100) * 2, 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + magnitude * 2, 2);
  } else {
    *--p = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--p = '-';
  const int length = static_cast<int>(digits + sizeof digits - p);
  std::size_t n = 0;
  for (int pad = width - length; pad > 0; --pad) out[n++] = ' ';
  std::memcpy(out + n, p, static_cast<std::size_t>(length));
  return n + static_cast<std::size_t>(length);
}

void Text::append(std::string_view bytes) {
  // Bytes beyond the room left are dropped without notice.
  const std::size_t n = bytes.size() < room() ? bytes.size() : room();
  std::memcpy(data_ + size_, bytes.data(), n);
  size_ += n;
}

void format_to(Text& out, const char* fmt, std::initializer_list<FormatArg> args) {
  const FormatArg* arg = args.begin();
  const char* literal = fmt;
  const char* p = fmt;
  while (*p != '\0') {
    if (*p != '%') {
      ++p;
      continue;
    }
    out.append({literal, static_cast<std::size_t>(p - literal)});
    const char* percent = p++;
    if (*p == '%') {
      out.append("%");
      literal = ++p;
      continue;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = -1;
    if (*p == '.') {
      precision = 0;
      ++p;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    if (*p == 'l') ++p;
    // At the end of the string p stays on the terminator, so a format that breaks off inside a
    // specification still ends the loop.
    const char conversion = *p != '\0' ? *p++ : '\0';
    literal = p;

    using Kind = FormatArg::Kind;
    const Kind wanted = conversion == 'd'   ? Kind::kInt
                        : conversion == 'f' ? Kind::kDouble
                                            : Kind::kText;
    // An unknown conversion, a missing argument or one of another kind copies the specification as
    // written and leaves `arg` in place for the next one.
    if ((conversion != 'd' && conversion != 'f' && conversion != 's') || arg == args.end() ||
        arg->kind() != wanted) {
      out.append({percent, static_cast<std::size_t>(p - percent)});
      continue;
    }
    char field[kFixedCapacity + 200];
    std::size_t n = 0;
    switch (wanted) {
      case Kind::kInt:
        n = format_int(field, arg->as_int(), width);
        break;
      case Kind::kDouble:
        n = format_fixed(field, arg->as_double(), precision < 0 ? 6 : precision, width);
        break;
      case Kind::kText: {
        const std::string_view text = arg->as_text();
        // Text goes straight to `out`, not through the fixed-size field; n stays 0, so the append
        // after the switch adds nothing.
        out.append(text);
        break;
      }
    }
    out.append({field, n});
    ++arg;
  }
  out.append({literal, static_cast<std::size_t>(p - literal)});
}

}  // namespace kestor
