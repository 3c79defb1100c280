#include "text/figure.h"

#include <gtest/gtest.h>

namespace kestor {
namespace {

// Expected texts are printf's %.6f and %.6g of the same values, written out
// by hand.
TEST(FigureTest, FixedWhereItTellsTheValueElseSignificantDigits) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  for (const Case c : {Case{0.023041982812, 6, "0.023042"}, Case{0.001, 6, "0.001000"},
                       Case{0.0, 6, "0.000000"}, Case{118.0176349, 4, "118.0176"},
                       Case{0.000999, 6, "0.000999"}, Case{0.00052345678, 6, "0.000523"},
                       Case{0.000099876543, 6, "9.98765e-05"}, Case{2.33e-08, 6, "2.33e-08"},
                       Case{4.71234567e-06, 6, "4.71235e-06"}, Case{0.0123, 4, "0.0123"},
                       Case{0.00123456, 4, "0.00123456"}, Case{0.00823456, 5, "0.00823"}}) {
    EXPECT_EQ(figure_text(c.value, c.decimals), c.text) << c.value;
  }
}

TEST(FigureTest, LevelsInFixedNotationWhereThatReadsBack) {
  EXPECT_EQ(level_text(0.95), "0.950000");
  EXPECT_EQ(level_text(0.512), "0.512000");
  EXPECT_EQ(level_text(1.0), "1.000000");
  EXPECT_EQ(level_text(18.0), "18.000000");
  EXPECT_EQ(level_text(0.999999999), "0.999999999");
  EXPECT_EQ(level_text(0.1234567), "0.1234567");
  EXPECT_EQ(level_text(1e-09), "1e-09");
  // A correction's level a rounding away from a decimal stays as it reads.
  EXPECT_EQ(level_text(1.0 - 0.9), "0.100000");
  EXPECT_EQ(unless_hidden("0.1", 1.0 - 0.9), "0.1");
  EXPECT_EQ(unless_hidden("1", 0.999999999), "0.999999999");
}

}  // namespace
}  // namespace kestor
