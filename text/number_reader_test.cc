/*
 * Checks the two readers on what they return, what they leave in the variable and which bytes they
 * leave in the source. The tables run one read per input over a fresh MemorySource, with the
 * variable preset to a marker so that an unwanted store shows. Long mantissas are compared with
 * strtod on the full text, because the reader itself hands strtod a shortened one. The last tests
 * cover a halt in the middle of a number and several reads in a row from one source, where each
 * read starts at the byte the previous one left pending.
 */
#include "text/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "tests/support/test_support.h"

namespace kestor {
namespace {

using testing::HaltingSource;

// Markers stored before a read. No successful row of the tables expects either value, so finding
// one afterwards means that nothing was stored.
constexpr int16_t kIntBefore = 777;
// 7.25 is exact in binary.
constexpr double kDoubleBefore = 7.25;
constexpr double kInf = std::numeric_limits<double>::infinity();

/// What a MemorySource over `input` has not yet given out.
std::string pending(const std::string& input, const MemorySource& source) {
  // The source moves only forward, so what remains is a suffix of the input. `source` must have
  // been built over this same `input`, or the subtraction means nothing.
  return input.substr(input.size() - source.remaining());
}

// One read: the text given, the result, the variable afterwards and the bytes still pending.
struct IntCase {
  std::string input;
  ReadResult result;
  int16_t value;  // kIntBefore where no number is read
  std::string pending;
};

// The reduction happens digit by digit: 70000 passes through 7, 70, 700 and 7000, and 70000 &
// 0xFFFF leaves 4464. A minus is applied last, so -32769 becomes 65536 - 32769 = 32767.
const IntCase kIntCases[] = {
    {"123", ReadResult::kNumber, 123, ""},
    {" \t\n\v\f\r -42 rest", ReadResult::kNumber, -42, " rest"},
    {"+7\n", ReadResult::kNumber, 7, "\n"},
    {"00012x", ReadResult::kNumber, 12, "x"},
    {"100 2\n", ReadResult::kNumber, 100, " 2\n"},
    {"12.7\n", ReadResult::kNumber, 12, ".7\n"},
    {"1e5", ReadResult::kNumber, 1, "e5"},
    {"0x10", ReadResult::kNumber, 0, "x10"},
    // Reduced modulo 65536 from the full decimal value.
    {"32767", ReadResult::kNumber, 32767, ""},
    {"32768", ReadResult::kNumber, -32768, ""},
    {"-32768", ReadResult::kNumber, -32768, ""},
    {"-32769", ReadResult::kNumber, 32767, ""},
    {"40000", ReadResult::kNumber, -25536, ""},
    {"70000", ReadResult::kNumber, 4464, ""},
    {"65536", ReadResult::kNumber, 0, ""},
    // 123456789012345678901234567890 % 65536 == 2770 (Python).
    {"123456789012345678901234567890 ", ReadResult::kNumber, 2770, " "},
    {"-123456789012345678901234567890", ReadResult::kNumber, -2770, ""},
    // No digit: the variable keeps its value, a taken sign is gone.
    {"", ReadResult::kNoNumber, kIntBefore, ""},
    {"  \n ", ReadResult::kNoNumber, kIntBefore, ""},
    {"abc\n", ReadResult::kNoNumber, kIntBefore, "abc\n"},
    {"  .7", ReadResult::kNoNumber, kIntBefore, ".7"},
    {"-", ReadResult::kNoNumber, kIntBefore, ""},
    {"+", ReadResult::kNoNumber, kIntBefore, ""},
    {"- 5", ReadResult::kNoNumber, kIntBefore, " 5"},
    {"--5", ReadResult::kNoNumber, kIntBefore, "-5"},
    {"inf", ReadResult::kNoNumber, kIntBefore, "inf"},
};

TEST(ReadInt16Test, ReadsTheLeadingIntegerModulo65536) {
  for (const IntCase& c : kIntCases) {
    MemorySource source(c.input.data(), c.input.size());
    // Preset anew for each row, so a number from the row before cannot pass for an unchanged
    // variable.
    int16_t value = kIntBefore;
    EXPECT_EQ(read_int16(source, value), c.result) << '"' << c.input << '"';
    EXPECT_EQ(value, c.value) << '"' << c.input << '"';
    EXPECT_EQ(pending(c.input, source), c.pending) << '"' << c.input << '"';
  }
}

// Rows are compared with ==, which suits the infinities but does not tell -0.0 from 0.0; a NaN in
// `value` would fail its row.
struct DoubleCase {
  std::string input;
  ReadResult result;
  double value;  // kDoubleBefore where no number is read
  std::string pending;
};

// The reader turns each number into digits and one power of ten. "-1.5e3x" keeps the digits 15
// with scale -1; adding the exponent 3 gives "15e2", which is 1500 before the sign is put back. In
// the row with 1000 zeros after a 1, 800 digits are kept and the 201 dropped zeros raise the scale
// to 201; with the exponent -1000 the power is -799, which brings the value back to 1.
const DoubleCase kDoubleCases[] = {
    {"0.95", ReadResult::kNumber, 0.95, ""},
    {"\n\n  0.90\n", ReadResult::kNumber, 0.90, "\n"},
    {"-1.5e3x", ReadResult::kNumber, -1500.0, "x"},
    {"1.5E+2 ", ReadResult::kNumber, 150.0, " "},
    {"1E-2", ReadResult::kNumber, 0.01, ""},
    {".7\n", ReadResult::kNumber, 0.7, "\n"},
    {"5.", ReadResult::kNumber, 5.0, ""},
    {"1.e5", ReadResult::kNumber, 1e5, ""},
    {"-.5e-1", ReadResult::kNumber, -0.05, ""},
    {"1.5.3", ReadResult::kNumber, 1.5, ".3"},
    {"100 2", ReadResult::kNumber, 100.0, " 2"},
    // An exponent marker without digits is taken but adds nothing.
    {"1e+", ReadResult::kNumber, 1.0, ""},
    {"1e+x", ReadResult::kNumber, 1.0, "x"},
    {"2Ex", ReadResult::kNumber, 2.0, "x"},
    {"0x1p-1", ReadResult::kNumber, 0.0, "x1p-1"},
    {"0e999999", ReadResult::kNumber, 0.0, ""},
    // Out of range: infinite, zero or subnormal.
    {"1e400", ReadResult::kNumber, kInf, ""},
    {"-1e400", ReadResult::kNumber, -kInf, ""},
    {std::string(400, '9'), ReadResult::kNumber, kInf, ""},
    {"1e99999999999999999999", ReadResult::kNumber, kInf, ""},
    {"1e-400", ReadResult::kNumber, 0.0, ""},
    {"1e-99999999999999999999", ReadResult::kNumber, 0.0, ""},
    {"2e-324", ReadResult::kNumber, 0.0, ""},
    {"3e-324", ReadResult::kNumber, std::numeric_limits<double>::denorm_min(), ""},
    {"2.2250738585072009e-308", ReadResult::kNumber, 2.2250738585072009e-308, ""},
    // Zeros in front of the digits move the point but are not digits kept.
    {"0." + std::string(1000, '0') + "123e1003", ReadResult::kNumber, 123.0, ""},
    {"1" + std::string(1000, '0') + "e-1000", ReadResult::kNumber, 1.0, ""},
    // No mantissa digit: the variable keeps its value, what was taken is gone.
    {"", ReadResult::kNoNumber, kDoubleBefore, ""},
    {" \n\t", ReadResult::kNoNumber, kDoubleBefore, ""},
    {"abc", ReadResult::kNoNumber, kDoubleBefore, "abc"},
    {".", ReadResult::kNoNumber, kDoubleBefore, ""},
    {"-.", ReadResult::kNoNumber, kDoubleBefore, ""},
    {"-", ReadResult::kNoNumber, kDoubleBefore, ""},
    {"+ 1", ReadResult::kNoNumber, kDoubleBefore, " 1"},
    {".e5", ReadResult::kNoNumber, kDoubleBefore, "e5"},
    {"e5", ReadResult::kNoNumber, kDoubleBefore, "e5"},
    {"  inf", ReadResult::kNoNumber, kDoubleBefore, "inf"},
    {"nan", ReadResult::kNoNumber, kDoubleBefore, "nan"},
    {"INFINITY", ReadResult::kNoNumber, kDoubleBefore, "INFINITY"},
    {"-inf", ReadResult::kNoNumber, kDoubleBefore, "inf"},
};

TEST(ReadDoubleTest, ReadsTheLeadingDecimalNumber) {
  for (const DoubleCase& c : kDoubleCases) {
    // Some inputs run to a thousand characters, so failure messages show just the start.
    const std::string shown = c.input.substr(0, 40);
    MemorySource source(c.input.data(), c.input.size());
    double value = kDoubleBefore;
    EXPECT_EQ(read_double(source, value), c.result) << '"' << shown << '"';
    EXPECT_EQ(value, c.value) << '"' << shown << '"';
    EXPECT_EQ(pending(c.input, source), c.pending) << '"' << shown << '"';
  }
}

// The reader keeps 800 significant digits and puts a final 1 in place of dropped ones that are not
// all zero. These texts are longer than that, and the halfway cases change their result if that 1
// is missing or is added for zeros alone.
TEST(ReadDoubleTest, LongMantissaRoundsAsItsFullText) {
  // 1 + 2^-53, exactly halfway between 1 and the next double up.
  const std::string half_above_one = "1.00000000000000011102230246251565404236316680908203125";
  // 2^53 + 1, exactly halfway between 2^53 and 2^53 + 2.
  const std::string half_above_2p53 = "9007199254740993";
  std::string digits;  // 1000 digits without a pattern
  // The i / 13 term shifts the cycle of i * 7 every 13 digits. The first digit is 0, which the
  // reader does not count among those it keeps.
  for (int i = 0; i < 1000; ++i) digits += static_cast<char>('0' + (i * 7 + i / 13) % 10);

  struct Case {
    std::string text;
    double expected;  // NaN: strtod's result is the only reference
  };
  // NaN can serve as the mark for "no expected value" because no case should read as one; it has
  // to be tested with isnan, as it never equals itself.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      // Halfway: to even. Just above halfway, shown only by the last of
      // 1000 digits: up. The long run of zeros in between must not count.
      {half_above_one + std::string(1000, '0'), 1.0},
      {half_above_one + std::string(1000, '0') + "1", std::nextafter(1.0, 2.0)},
      {half_above_2p53 + std::string(1000, '0') + "e-1000", 9007199254740992.0},
      {half_above_2p53 + std::string(1000, '0') + "1e-1001", 9007199254740994.0},
      {"0." + digits, nan},
      {digits + "e-700", nan},
      {digits.substr(0, 300) + "." + digits, nan},
      {"0.0" + digits + "e-310", nan},  // subnormal
  };
  for (const Case& c : cases) {
    const double reference = std::strtod(c.text.c_str(), nullptr);
    if (!std::isnan(c.expected)) {
      // The value worked out by hand first confirms strtod, so the comparison below rests on a
      // reference already checked for that case.
      ASSERT_EQ(reference, c.expected) << c.text.substr(0, 60);
    }
    // The added text shows that the reader takes even the dropped digits and stops at the blank.
    const std::string input = c.text + " next";
    MemorySource source(input.data(), input.size());
    double value = kDoubleBefore;
    EXPECT_EQ(read_double(source, value), ReadResult::kNumber);
    EXPECT_EQ(value, reference) << c.text.substr(0, 60);
    EXPECT_EQ(pending(input, source), " next");
  }
}

TEST(ReadDoubleTest, ExponentMakesUpForTenMillionLeadingZeros) {
  // 0.(10000000 zeros)1 is 1e-10000001; the exponent brings it back to 1.
  const std::string input = "0." + std::string(10000000, '0') + "1e10000001";
  MemorySource source(input.data(), input.size());
  double value = kDoubleBefore;
  EXPECT_EQ(read_double(source, value), ReadResult::kNumber);
  EXPECT_EQ(value, 1.0);
}

TEST(ConsoleInputTest, HaltWhileAwaitingInputLeavesTheVariable) {
  // A number that ends with the input is read normally from a MemorySource, as "12" would be. On a
  // halt the same digits must not be stored, since more of them might have followed.
  for (const char* bytes : {"", "  \n", "12", "-"}) {
    HaltingSource ints(bytes);
    int16_t i = kIntBefore;
    EXPECT_EQ(read_int16(ints, i), ReadResult::kHalted) << '"' << bytes << '"';
    EXPECT_EQ(i, kIntBefore);
  }
  // The texts break off at successive stages of a double: white space, whole digits, a sign, the
  // point, the exponent marker, its sign and its digits. Even "1.5e-3", complete as it stands, is
  // given up.
  for (const char* bytes : {"", "  \n", "12", "-", "1.", "1.5e", "1.5e-", "1.5e-3"}) {
    HaltingSource doubles(bytes);
    double d = kDoubleBefore;
    EXPECT_EQ(read_double(doubles, d), ReadResult::kHalted) << '"' << bytes << '"';
    EXPECT_EQ(d, kDoubleBefore);
  }
}

TEST(ConsoleInputTest, PendingTextAnswersTheFollowingReads) {
  // 100 and 2 typed on one line answer two prompts.
  const std::string one_line = "100 2\n10\n";
  MemorySource first(one_line.data(), one_line.size());
  int16_t n = 0, k1 = 0, k2 = 0;
  EXPECT_EQ(read_int16(first, n), ReadResult::kNumber);
  // The blank that ended 100 is still pending; this read skips it as leading white space, and the
  // next one skips the line end before 10 in the same way.
  EXPECT_EQ(read_int16(first, k1), ReadResult::kNumber);
  EXPECT_EQ(read_int16(first, k2), ReadResult::kNumber);
  EXPECT_EQ(n, 100);
  EXPECT_EQ(k1, 2);
  EXPECT_EQ(k2, 10);
  // A read takes no white space after its number, so the last line end stays.
  EXPECT_EQ(pending(one_line, first), "\n");

  // 12.7: the integer reads stop at the point and take nothing of it, and
  // the first double read takes .7.
  const std::string point = "12.7\n0.9\n";
  MemorySource second(point.data(), point.size());
  // Cleared again so that the zeros checked below show that the failed reads left k1 and k2 alone.
  n = 0, k1 = 0, k2 = 0;
  double one_minus_alpha = 0.0, one_minus_beta = 0.0;
  EXPECT_EQ(read_int16(second, n), ReadResult::kNumber);
  EXPECT_EQ(read_int16(second, k1), ReadResult::kNoNumber);
  // A failed read that took nothing fails again at the same byte, however often it is repeated;
  // only a read that accepts a point gets past it.
  EXPECT_EQ(read_int16(second, k2), ReadResult::kNoNumber);
  EXPECT_EQ(pending(point, second), ".7\n0.9\n");
  EXPECT_EQ(read_double(second, one_minus_alpha), ReadResult::kNumber);
  // From here the reads are one answer ahead: the 0.9 typed on the second line goes to the second
  // double.
  EXPECT_EQ(read_double(second, one_minus_beta), ReadResult::kNumber);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(k1, 0);
  EXPECT_EQ(k2, 0);
  // Exact equality holds because ".7" reaches strtod as "7e-1", which rounds to the same double as
  // the literal.
  EXPECT_EQ(one_minus_alpha, 0.7);
  EXPECT_EQ(one_minus_beta, 0.9);
  EXPECT_EQ(pending(point, second), "\n");
}

}  // namespace
}  // namespace kestor
