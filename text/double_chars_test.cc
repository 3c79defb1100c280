// The printf-based forms against the standard library's to_chars, which the
// native build has: the web build relies on them giving the same text.
#include "text/double_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace kestor {
namespace {

// to_chars writes no terminating zero, so the end pointer it returns is what bounds the string.
std::string standard_shortest(double v) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// `precision` counts the digits after the point, so 15 gives 16 significant digits.
std::string standard_scientific(double v, int precision) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v,
                                           std::chars_format::scientific, precision)
                                 .ptr);
}

// One buffer serves both forms, since each result is copied into a string before the next call.
// Precision 15 is the one format.cc asks for when it takes its 16 digits. The failure message
// prints 18 significant digits, enough to identify the double.
void expect_same(double v) {
  char buffer[kDoubleCharsCapacity];
  EXPECT_EQ(std::string(buffer, shortest_chars_from_printf(buffer, v)), standard_shortest(v))
      << "shortest of " << standard_scientific(v, 17);
  EXPECT_EQ(std::string(buffer, scientific_chars_from_printf(buffer, v, 15)),
            standard_scientific(v, 15));
}

TEST(DoubleCharsTest, PrintfFormsMatchToCharsOnTheNotationBoundaries) {
  // Where fixed and exponent forms swap, ties and the sign and zero cases.
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.5,
                          0.1,
                          0.95,
                          0.9,
                          1e-4,
                          1.5e-4,
                          1e-5,
                          1.25e-5,
                          123456.0,
                          1e15,
                          1e16,
                          1e17,
                          1.2e16,
                          123e20,
                          1e21,
                          1e22,
                          9999.999,
                          0.052631578947368418,
                          1.0 / 3.0,
                          2.0 / 3.0,
                          100.0,
                          1000.0,
                          1e7,
                          12e7,
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          5e-324,
                          2.2250738585072009e-308};
  // to_chars takes the shorter notation and fixed on a tie: 1e-4 gives 1e-04 (5 characters against
  // 6), while 1.5e-4 takes 7 either way and stays 0.00015.
  for (const double v : cases) expect_same(v);
}

TEST(DoubleCharsTest, PrintfFormsMatchToCharsOnRandomDoubles) {
  // The fixed seed repeats the same doubles on every run, so a failure can be reproduced.
  std::mt19937_64 random(20261224);
  for (int i = 0; i < 20000; ++i) {
    // Raw bit patterns reach all exponents and both signs, which a uniform distribution over a
    // range would hardly do.
    const uint64_t bits = random();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    // Infinities and NaNs are bit patterns too; such a draw is dropped whole, with the two derived
    // checks below.
    if (!std::isfinite(v)) continue;
    expect_same(v);
    // Probabilities and item counts, the values the CSV files hold.
    expect_same(std::ldexp(static_cast<double>(bits >> 11), -53));
    // Sevenths mostly have no finite decimal and need many digits; a multiple of 7 gives a whole
    // number, as 14 / 7 = 2.
    expect_same(static_cast<double>(bits % 100000) / 7.0);
  }
}

}  // namespace
}  // namespace kestor
