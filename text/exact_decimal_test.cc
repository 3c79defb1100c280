/*
 * Checks decimal arithmetic that must lose no digit: reading, ordering, clamping, complements,
 * scaling and rounded products. Values mostly start as text, pass through read_exact_decimal() and
 * one operation, and are then compared as members, as plain text or as an integer. Comparing
 * members is enough because equal values share one canonical form. Many inputs lie where a double
 * would give another answer, so the expected values must not be computed in floating point.
 */
#include "text/exact_decimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestor {
namespace {

// A text that does not read is reported and then stands as zero, so the calling test goes on
// without touching an empty optional. ASSERT_TRUE would not compile in a function that returns a
// value.
ExactDecimal read(const std::string& text) {
  const std::optional<ExactDecimal> value = read_exact_decimal(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(ExactDecimal{});
}

TEST(ExactDecimalTest, ReadsEveryFormOfTheCommandLineExactly) {
  struct Case {
    const char* text;
    const char* plain;
  };
  const Case cases[] = {
      {"0.80", "0.8"},
      {".8", "0.8"},
      {"8e-1", "0.8"},
      {"+80E-2", "0.8"},
      {"0.90", "0.9"},
      {"1", "1"},
      {"1.000", "1"},
      {"100e-2", "1"},
      {"0", "0"},
      {"-0.0", "0"},
      {"000.000e5", "0"},
      {"-2.5", "-2.5"},
      {"12e3", "12000"},
      {"1.25e-3", "0.00125"},
      {"0.999999999", "0.999999999"},
      // More digits than a double or a 64-bit integer holds, kept to the last.
      {"0.95000000000000000000000000001", "0.95000000000000000000000000001"},
  };
  for (const Case& c : cases) {
    // Going back through decimal_text() shows the canonical form: "+80E-2" is read as 80 with
    // exponent -2, becomes 8 with exponent -1, and prints 0.8.
    EXPECT_EQ(decimal_text(read(c.text)), c.plain) << c.text;
  }
  // One value, one form, however it is typed.
  EXPECT_EQ(read("0.80"), read("8e-1"));
  // Equality compares the sign as well, so this holds only because reading drops the minus of a
  // zero.
  EXPECT_EQ(read("-0"), read("0"));
  // The texts fail at different points: no digit before the exponent, none after it, or characters
  // left over once the number ends. Blanks are not skipped at either end.
  for (const char* bad :
       {"", "-", ".", "-.", "e5", "1e", "1e+", "0.9x", "1..2", "0x1", "inf", " 1", "1 "}) {
    EXPECT_FALSE(read_exact_decimal(bad).has_value()) << "'" << bad << "'";
  }
}

TEST(ExactDecimalTest, ComparesClampsAndComplementsExactly) {
  // Rising order, each distinct; the double nearest 0.95 lies between the
  // two texts around it, which a double cannot tell apart.
  const std::vector<std::string> rising = {"-1e999999999999999999",
                                           "-10",
                                           "-1.5",
                                           "-1",
                                           "-0.95",
                                           "0",
                                           "1e-999999999999999999",
                                           "0.0125",
                                           "0.5",
                                           "0.9499999999999999555910790149937383830547332763671875",
                                           "0.95",
                                           "0.95000000000000000000000000001",
                                           "0.951",
                                           "0.96",
                                           "1",
                                           "1.0000000001",
                                           "10",
                                           "1e999999999999999999"};
  // Each pair is taken in both orders and each value with itself, so a compare() that is right
  // only one way round fails. The huge exponents are held at 10^15, which still keeps them
  // outermost or next to zero.
  for (std::size_t i = 0; i < rising.size(); ++i) {
    for (std::size_t j = 0; j < rising.size(); ++j) {
      const int want = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(compare(read(rising[i]), read(rising[j])), want) << rising[i] << " " << rising[j];
    }
  }
  const ExactDecimal half = ExactDecimal::fraction(5, 1);
  const ExactDecimal one = ExactDecimal::whole(1);
  EXPECT_EQ(half, read("0.5"));
  // 950 / 10^3 loses its trailing zero to the exponent and is held as 95 with exponent -2, as
  // "0.95" is.
  EXPECT_EQ(ExactDecimal::fraction(950, 3), read("0.95"));
  EXPECT_EQ(clamped(read("1.00000000000000000001"), half, one), one);
  EXPECT_EQ(clamped(read("-3"), half, one), half);
  EXPECT_EQ(clamped(read("0.80"), half, one), read("0.8"));

  struct Complement {
    const char* value;
    const char* complement;
  };
  for (const Complement& c :
       {Complement{"0.8", "0.2"}, Complement{"0.90", "0.1"}, Complement{"1", "0"},
        Complement{"0", "1"}, Complement{"0.999999999", "0.000000001"}, Complement{"0.05", "0.95"},
        Complement{"0.5", "0.5"},
        Complement{"0.123456789012345678901", "0.876543210987654321099"}}) {
    // For 0.05 the digits are first filled to "05", whose nines' complement 94 plus one gives 95,
    // thus 0.95. The values 0 and 1 leave one_minus() before that step.
    EXPECT_EQ(one_minus(read(c.value)), read(c.complement)) << c.value;
  }
}

TEST(ExactDecimalTest, RoundsAProductToTheNearestWholeHalvesAwayFromZero) {
  struct Case {
    const char* value;
    uint32_t factor;
    int64_t want;
  };
  // Expected values by hand: 0.145 * 100 = 14.5 exactly (the double nearest
  // 0.145 gives 14.499999999999998); 0.0125 * 200 = 2.5.
  const Case cases[] = {
      {"0.145", 100, 15},
      {"0.0125", 200, 3},
      {"0.01", 5000, 50},
      {"0.05", 5000, 250},
      {"0.004", 100, 0},
      {"0.005", 100, 1},
      {"0.0049999", 100, 0},
      {"1", 2147483647, 2147483647},
      {"0", 5000, 0},
      {"0.5", 3, 2},
      {"0.0000001", 2147483647, 215},
      {"0.33333333333333333333", 3, 1},
  };
  for (const Case& c : cases) {
    // For 0.145 and 100 the digit product is 14500 with three places: whole part 14, next digit 5,
    // so 15. For 0.004 it is 400, whose first place 4 gives 0.
    EXPECT_EQ(nearest_whole_of_product(*read_exact_decimal(c.value), c.factor), c.want) << c.value;
  }
  EXPECT_EQ(decimal_text(scaled(*read_exact_decimal("12.5"), -2)), "0.125");
  // Zero must keep exponent 0 when scaled, or it would no longer equal other zeros.
  EXPECT_TRUE(scaled(ExactDecimal{}, 5).is_zero());
}

}  // namespace
}  // namespace kestor
