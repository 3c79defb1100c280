#include "text/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace kestor {
namespace {

std::string formatted(const char* fmt, std::initializer_list<FormatArg> args) {
  Text text;
  format_to(text, fmt, args);
  return std::string(text.view());
}

struct FixedCase {
  double value;
  const char* fmt;
  std::string expected;
};

// Every expected text was computed apart from this program and from printf:
// with Python, Decimal('%.15e' % value) (the double correctly rounded to 16
// significant digits) quantized to the printed decimals with ROUND_HALF_UP.
// The comments give that 16-digit form where it differs from the literal.
const FixedCase kFixedCases[] = {
    // Half up at the last printed digit where glibc's printf rounds to even.
    {1.0625, "%8.3lf", "   1.063"},
    {0.03125, "%6.4lf", "0.0313"},
    {-1.0625, "%.3lf", "-1.063"},
    {-9.5, "%.0lf", "-10"},
    {0.125, "%.2lf", "0.13"},
    {0.5, "%.0lf", "1"},
    {2.5, "%.0lf", "3"},
    // The exact double lies below the half, its 16-digit form on it.
    {1.0005, "%.3lf", "1.001"},  // 1.000500000000000
    {5e-7, "%lf", "0.000001"},   // 5.000000000000000e-07
    // The 16-digit form lies below the half: no carry.
    {9.9995, "%.3lf", "9.999"},  // 9.999499999999999
    {9.95, "%.1lf", "9.9"},      // 9.949999999999999
    // Carries through every printed digit into a new one.
    {99.9995, "%.3lf", "100.000"},  // 99.99950000000000
    {0.99995, "%.4lf", "1.0000"},
    {999999.9999999, "%lf", "1000000.000000"},
    {17.999999999999986, "%lf", "18.000000"},  // 17.99999999999999
    // Values the dialogue and the reports show.
    {9999.999, "%lf", "9999.999000"},
    {0.05, "%6.4lf", "0.0500"},
    {0.1 + 0.2, "%lf", "0.300000"},
    {0.10526315789473685, "%lf", "0.105263"},
    {0.0, "%lf", "0.000000"},
    {-0.0001, "%lf", "-0.000100"},
    {1e-5, "%lf", "0.000010"},
    {1e-100, "%lf", "0.000000"},
    {std::numeric_limits<double>::denorm_min(), "%lf", "0.000000"},
    // Width: padded on the left, or exceeded.
    {12345.678, "%8.3lf", "12345.678"},
    {2.5, "%8.3lf", "   2.500"},
    {123.5, "%8.3lf", " 123.500"},
    // Digits past the 16th significant one print as 0.
    {0.1, "%.20lf", "0.10000000000000000000"},
    {1.2345678901234567e-10, "%.20lf", "0.00000000012345678901"},  // 1.234567890123457e-10
    {5e-21, "%.20lf", "0.00000000000000000001"},
    {1e15 + 0.3, "%lf", "1000000000000000.000000"},    // 1000000000000000.25 exactly
    {123456789.123456789, "%lf", "123456789.123457"},  // 123456789.1234568
    {1e20, "%lf", "100000000000000000000.000000"},
    {1180591620717411303424.0, "%lf", "1180591620717411000000.000000"},  // 2^70
    {1e100, "%.0lf", "1" + std::string(100, '0')},
};

TEST(FormatFixedTest, RoundsTheSixteenDigitFormHalfUpInFixedNotation) {
  for (const FixedCase& c : kFixedCases) {
    EXPECT_EQ(formatted(c.fmt, {c.value}), c.expected) << "value " << c.value << " with " << c.fmt;
  }
}

TEST(FormatFixedTest, LargestDoubleKeepsAllItsIntegerDigits) {
  // 1.797693134862316e308, the largest double to 16 digits: 309 integer digits.
  const std::string expected = "1797693134862316" + std::string(293, '0') + ".000000";
  char out[kFixedCapacity];
  const std::size_t n = format_fixed(out, std::numeric_limits<double>::max(), 6, 0);
  EXPECT_EQ(std::string(out, n), expected);
  EXPECT_EQ(formatted("%lf", {-std::numeric_limits<double>::max()}), "-" + expected);
}

struct IntCase {
  FormatArg arg;
  const char* fmt;
  const char* expected;
};

enum Colour { kRed };  // unscoped: it would promote to int

// An integer prints as the value of its own type: a 16-bit value as such,
// anything wider in full, with no reduction on the way in.
static_assert(std::is_convertible_v<int16_t, FormatArg> &&
              std::is_convertible_v<int64_t, FormatArg> &&
              std::is_convertible_v<std::size_t, FormatArg>);
static_assert(!std::is_convertible_v<bool, FormatArg> && !std::is_convertible_v<char, FormatArg> &&
              !std::is_convertible_v<Colour, FormatArg>);

constexpr int16_t kMax16 = std::numeric_limits<int16_t>::max();

const IntCase kIntCases[] = {
    {int16_t{0}, "%d", "0"},
    {int16_t{-1}, "%d", "-1"},
    {int16_t{7}, "%5d", "    7"},
    {int16_t{-7}, "%4d", "  -7"},
    {int16_t{12345}, "%4d", "12345"},  // wider than its field
    {int16_t{-32768}, "%5d", "-32768"},
    // An int16_t made from a wider value holds it modulo 65536.
    {static_cast<int16_t>(70000), "%d", "4464"},
    {static_cast<int16_t>(40000), "%d", "-25536"},
    {static_cast<int16_t>(kMax16 + 1), "%d", "-32768"},
    // kMax16 + 1 is an int: it prints in full.
    {kMax16 + 1, "%d", "32768"},
    {70000, "%d", "70000"},
    {-196609, "%8d", " -196609"},
    {std::numeric_limits<int32_t>::max(), "%d", "2147483647"},
    {std::numeric_limits<int32_t>::min(), "%d", "-2147483648"},
    {std::numeric_limits<int64_t>::max(), "%d", "9223372036854775807"},
    {std::numeric_limits<int64_t>::min(), "%d", "-9223372036854775808"},
    {static_cast<long long>(5000000000), "%d", "5000000000"},
    {uint16_t{65535}, "%d", "65535"},
    {std::numeric_limits<uint32_t>::max(), "%d", "4294967295"},
    {std::size_t{4000000000}, "%12d", "  4000000000"},
    {std::numeric_limits<uint64_t>::max(), "%d", "18446744073709551615"},
    {70000, "%d", "70000"},
};

TEST(FormatIntTest, PrintsEachIntegerAsItsTypeHoldsIt) {
  for (const IntCase& c : kIntCases) {
    EXPECT_EQ(formatted(c.fmt, {c.arg}), c.expected) << "expected " << c.expected;
  }
}

TEST(FormatToTest, ReplacesConversionsInOrder) {
  EXPECT_EQ(formatted("\n%5d%4d%8.3lf%6.4lf  %s|%lf", {3, -12, 0.5, 0.05, "lot17.out", 18.0}),
            "\n    3 -12   0.5000.0500  lot17.out|18.000000");
  EXPECT_EQ(formatted("TYPE %s\n", {std::string_view("ab\0c", 4)}),
            std::string("TYPE ab\0c\n", 10));
  EXPECT_EQ(formatted("100%% of %d%%", {5}), "100% of 5%");
  EXPECT_EQ(formatted("no conversion\n", {}), "no conversion\n");
}

TEST(FormatToTest, WritesAConversionWithoutItsArgumentAsItStands) {
  EXPECT_EQ(formatted("n = %d, SPR = %8.3lf", {4}), "n = 4, SPR = %8.3lf");
  EXPECT_EQ(formatted("%5d|", {2.5}), "%5d|");
  EXPECT_EQ(formatted("end %", {}), "end %");
}

TEST(FormatToTest, DropsWhatDoesNotFitTheText) {
  Text text;
  const std::string filler(Text::kCapacity - 10, 'x');
  text.append(filler);
  format_to(text, "%lf|%d", {1e300, 5});
  // 10 bytes of room: the first 10 of "1000...000.000000|5".
  EXPECT_EQ(text.view(), filler + "1000000000");
  format_to(text, "%d", {7});
  EXPECT_EQ(text.view().size(), Text::kCapacity);
}

}  // namespace
}  // namespace kestor
