// Detail report texts.
#include "report/detail_report.h"

#include <array>
#include <cstring>

namespace kestor {

namespace {

/// The values that "%4d" prints in 4 columns.
constexpr int kNarrowLow = -999;
constexpr int kNarrowHigh = 9999;

struct FourColumns {
  char text[4];
};

/// Every value from -999 to 9999 as "%4d" prints it, right-aligned.
constexpr std::array<FourColumns, kNarrowHigh - kNarrowLow + 1> make_four_columns() {
  std::array<FourColumns, kNarrowHigh - kNarrowLow + 1> table{};
  for (int value = kNarrowLow; value <= kNarrowHigh; ++value) {
    FourColumns columns{{' ', ' ', ' ', ' '}};
    int magnitude = value < 0 ? -value : value;
    int at = 3;
    do {
      columns.text[at--] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) columns.text[at] = '-';
    table[value - kNarrowLow] = columns;
  }
  return table;
}

constexpr auto kFourColumns = make_four_columns();

static_assert(kFourColumns[-1 - kNarrowLow].text[2] == '-' &&
              kFourColumns[9999 - kNarrowLow].text[0] == '9');

bool narrow(int16_t value) { return value >= kNarrowLow && value <= kNarrowHigh; }

/// "%4d" (width 4) or "%5d" (width 5) of `value` at `out`; returns the
/// number of bytes written.
std::size_t put_int(char* out, int16_t value, int width) {
  if (!narrow(value)) return format_int(out, value, width);
  if (width == 5) *out++ = ' ';
  std::memcpy(out, kFourColumns[value - kNarrowLow].text, 4);
  return static_cast<std::size_t>(width);
}

/// A row whose counts all print in 4 columns and whose ratio in 8, with the
/// blanks and the line break in place: "\r\n", def at 3, size at 9, SPR at
/// 14, lan at 27, srn at 33, hii at 39, zpw at 44.
constexpr char kNarrowRow[] =
    "\r\n"
    "     "
    " "
    "     "
    " "
    "        "
    "    "
    "     "
    " "
    "     "
    " "
    "     "
    " "
    "    ";
constexpr std::size_t kNarrowRowLength = sizeof kNarrowRow - 1;
static_assert(kNarrowRowLength == 48);

/// The longest row: seven fields of at most 6 bytes or a ratio, and the
/// blanks and line break between them.
constexpr std::size_t kRowCapacity = kFixedCapacity + 64;
static_assert(kRowCapacity <= ReportStream::kBufferSize);

}  // namespace

void DetailReport::write_header() {
  const PlanParameters& p = params_;
  stream_.print(" Kestor Details for Output File %s", {plan_name_});
  stream_.print("\n\n Hypergeometric Sampling Plan for N = %d.", {p.N});
  stream_.print("\n\n        H(1): k <= %d.", {p.K1});
  stream_.print("        Alpha = %6.4lf", {1.0 - p.one_minus_alpha});
  stream_.print("\n\n        H(2): k >= %d.", {p.K2});
  stream_.print("        Beta  = %6.4lf", {p.beta});
  stream_.put("\n\n Limits for the Sequential Probability Ratio are : ");
  stream_.print("\n Reject K1  (accept K2)  when SPR >= %lf, and", {p.reject_limit});
  stream_.print("\n Accept K1  (reject K2)  when SPR <= %lf.", {p.accept_limit});
  stream_.put("\n\n    srn = smallest reject number (9999 => NONE.)");
  stream_.put("\n    lan = largest  accept number (  -1 => NONE.) ");
  stream_.put("\n    hii = max number of prime factors in ratios.");
  stream_.put("\n    zpw = power for zero factors in ratios.");
  stream_.put("\n\n   def   size   SPR    ... lan  srn    hii  zpw");
}

void DetailReport::write_opening_rows() {
  const PlanParameters& p = params_;
  const int16_t conforming_k2 = static_cast<int16_t>(p.N - p.K2);
  const int16_t conforming_k1 = static_cast<int16_t>(p.N - p.K1);
  stream_.print("\n    0     1 %8.3lf",
                {static_cast<double>(conforming_k2) / static_cast<double>(conforming_k1)});
  stream_.row_done();
  stream_.print("\n    1     1 %8.3lf", {static_cast<double>(p.K2) / static_cast<double>(p.K1)});
  stream_.row_done();
}

void DetailReport::write_row(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn,
                             int16_t hii, int16_t zpw) {
  // "\n%5d %5d %8.3lf    %5d %5d %5d %4d", written field by field straight
  // into the stream: the report has a row for every ratio, hundreds of
  // millions in a long run.
  char* const row = stream_.reserve(kRowCapacity);
  uint64_t bits;
  std::memcpy(&bits, &spr, sizeof bits);
  if (bits != cached_bits_ || cached_length_ == 0) {
    cached_bits_ = bits;
    cached_length_ = format_fixed(cached_text_, spr, 3, 8);
  }
  // Nearly every row has the ratio in 8 columns and every count in 4 (with
  // a blank before it in a field of 5): its layout is then fixed.
  if (cached_length_ == 8 && narrow(def) && narrow(size) && narrow(lan) && narrow(srn) &&
      narrow(hii) && narrow(zpw)) {
    std::memcpy(row, kNarrowRow, kNarrowRowLength);
    std::memcpy(row + 3, kFourColumns[def - kNarrowLow].text, 4);
    std::memcpy(row + 9, kFourColumns[size - kNarrowLow].text, 4);
    std::memcpy(row + 14, cached_text_, 8);
    std::memcpy(row + 27, kFourColumns[lan - kNarrowLow].text, 4);
    std::memcpy(row + 33, kFourColumns[srn - kNarrowLow].text, 4);
    std::memcpy(row + 39, kFourColumns[hii - kNarrowLow].text, 4);
    std::memcpy(row + 44, kFourColumns[zpw - kNarrowLow].text, 4);
    stream_.commit(kNarrowRowLength);
    stream_.row_done();
    return;
  }
  char* p = row;
  *p++ = '\r';
  *p++ = '\n';
  p += put_int(p, def, 5);
  *p++ = ' ';
  p += put_int(p, size, 5);
  *p++ = ' ';
  std::memcpy(p, cached_text_, cached_length_);
  p += cached_length_;
  std::memcpy(p, "    ", 4);
  p += 4;
  p += put_int(p, lan, 5);
  *p++ = ' ';
  p += put_int(p, srn, 5);
  *p++ = ' ';
  p += put_int(p, hii, 5);
  *p++ = ' ';
  p += put_int(p, zpw, 4);
  stream_.commit(static_cast<std::size_t>(p - row));
  stream_.row_done();
}

void DetailReport::end_report() { stream_.put("\n"); }

}  // namespace kestor
