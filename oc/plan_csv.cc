// CSV text of the plan.
//
// A plan of a lot of 2^31 - 1 items writes a row for each of up to 2^31 - 1
// sample sizes, about 25 GB, so the writer does as little per row as it
// can. A row of up to 32 bytes is held in a vector of 32 bytes: the sample
// size's digits, then ",acceptance,rejection\n". The rows go out ten at a
// time, from the row at hand to the end of its ten (the sample sizes that
// differ only in the last digit), each one store of the vector into a
// buffer of about a mebibyte and the next the vector plus a constant that
// adds one to the last digit; rows stored past the end of the ten are
// overwritten by those that follow. The carry into the next ten is one more
// addition, from a table by the count of nines. A step whose number rose by
// one changes the vector by such an addition too; only a number that
// changes otherwise, or that gains a digit, has the row's text made anew.
// Rows longer than 32 bytes (10-digit sample sizes beside 10-digit numbers)
// are made digit by digit.
#include "oc/plan_csv.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kestor {

namespace {

// Everything that holds a row's bytes is inlined into one of the two
// loops below, each built for its processor.
#define KESTOR_ROW_INLINE inline __attribute__((always_inline))

/// 16 bytes that are added byte by byte, each modulo 256, and their kind
/// that may stand at any address (made from the first, as only so Clang
/// lowers its alignment).
using Bytes16 = uint8_t __attribute__((vector_size(16)));
typedef Bytes16 UnalignedBytes16 __attribute__((aligned(1), may_alias));

/// A row's 32 bytes in two halves of 16, as any x86-64 or WebAssembly
/// processor holds them in registers.
struct HalvedBytes32 {
  Bytes16 low = {};
  Bytes16 high = {};

  KESTOR_ROW_INLINE static HalvedBytes32 load(const void* from) {
    const auto* bytes = static_cast<const char*>(from);
    return {*reinterpret_cast<const UnalignedBytes16*>(bytes),
            *reinterpret_cast<const UnalignedBytes16*>(bytes + 16)};
  }
  KESTOR_ROW_INLINE void store(char* to) const {
    *reinterpret_cast<UnalignedBytes16*>(to) = low;
    *reinterpret_cast<UnalignedBytes16*>(to + 16) = high;
  }
  KESTOR_ROW_INLINE HalvedBytes32& operator+=(const HalvedBytes32& other) {
    low += other.low;
    high += other.high;
    return *this;
  }
};

// On x86-64 a processor with AVX2 stores a row in one move of 32 bytes: a
// third less time a row than in halves.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define KESTOR_WIDE_ROWS 1
#if !defined(__clang__)
// Its values never cross a call, so the ABI GCC warns of does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
using Bytes32 = uint8_t __attribute__((vector_size(32)));
typedef Bytes32 UnalignedBytes32 __attribute__((aligned(1), may_alias));

/// A row's 32 bytes in one register of AVX2.
struct WideBytes32 {
  Bytes32 bytes = {};

  KESTOR_ROW_INLINE static WideBytes32 load(const void* from) {
    return {*static_cast<const UnalignedBytes32*>(from)};
  }
  KESTOR_ROW_INLINE void store(char* to) const { *reinterpret_cast<UnalignedBytes32*>(to) = bytes; }
  KESTOR_ROW_INLINE WideBytes32& operator+=(const WideBytes32& other) {
    bytes += other.bytes;
    return *this;
  }
};
#endif

constexpr std::size_t kVector = 32;
/// The longest row: 11 characters for each number, three separators.
constexpr std::size_t kLongestRow = 36;
/// The buffer goes to the sink once this much of it is filled.
constexpr std::size_t kPiece = std::size_t{1} << 20;

/// kAdd[j], read at offset kAddOrigin + j - p, is the addition that counts
/// up a number whose last digit stands at position p of the row and which
/// ends in j nines: one more in the digit j places before the last, and
/// each of the j nines back to '0' (adding 256 - 9).
constexpr std::size_t kAddOrigin = 32;
constexpr std::size_t kAddWidth = kAddOrigin + 11 + kVector;
struct AddTable {
  uint8_t bytes[11][kAddWidth] = {};
  constexpr AddTable() {
    for (std::size_t j = 0; j < 11; ++j) {
      bytes[j][kAddOrigin] = 1;
      for (std::size_t i = 1; i <= j; ++i) bytes[j][kAddOrigin + i] = 256 - 9;
    }
  }
};
constexpr AddTable kAdd;

/// Adds to `row` what counts up the number whose last digit is at `last`
/// and which ends in `nines` nines. REQUIRES: nines <= last < 32.
template <class Bytes>
KESTOR_ROW_INLINE void count_up(Bytes& row, std::size_t last, std::size_t nines) {
  row += Bytes::load(kAdd.bytes[nines] + kAddOrigin + nines - last);
}

/// kDigit[k], read at offset kAddOrigin - p, adds k to the digit at
/// position p of the row.
struct DigitTable {
  uint8_t bytes[10][kAddOrigin + kVector] = {};
  constexpr DigitTable() {
    for (std::size_t k = 0; k < 10; ++k) bytes[k][kAddOrigin] = static_cast<uint8_t>(k);
  }
};
constexpr DigitTable kDigit;

/// Adds `k` to the digit at position `p` of `row`. REQUIRES: p < 32.
template <class Bytes>
KESTOR_ROW_INLINE void add_to_digit(Bytes& row, std::size_t p, std::size_t k) {
  row += Bytes::load(kDigit.bytes[k] + kAddOrigin - p);
}

/// How many nines `value` ends in.
std::size_t trailing_nines(int64_t value) {
  std::size_t nines = 0;
  for (; value % 10 == 9; value /= 10) ++nines;
  return nines;
}

/// kTens[d] is 10^d: a sample size below kTens[d] has at most d digits.
constexpr int64_t kTens[] = {1,       10,       100,       1000,       10000,      100000,
                             1000000, 10000000, 100000000, 1000000000, 10000000000};

/// A row's text made from its numbers: the sample size's digits, then
/// ",acceptance,rejection\n", `length` bytes.
struct RowText {
  char text[kLongestRow + kVector] = {};
  std::size_t digits = 0;      ///< Of the sample size.
  std::size_t acceptance = 0;  ///< The acceptance number's length, 0 when absent.
  std::size_t rejection = 0;   ///< The rejection number's length, 0 when absent.
  std::size_t length = 0;

  void make(int64_t n, const std::optional<int32_t>& a, const std::optional<int32_t>& r) {
    char* const end = text + kLongestRow;
    char* at = std::to_chars(text, end, n).ptr;
    digits = static_cast<std::size_t>(at - text);
    *at++ = ',';
    char* const a_text = at;
    if (a) at = std::to_chars(at, end, *a).ptr;
    acceptance = static_cast<std::size_t>(at - a_text);
    *at++ = ',';
    char* const r_text = at;
    if (r) at = std::to_chars(at, end, *r).ptr;
    rejection = static_cast<std::size_t>(at - r_text);
    *at++ = '\n';
    length = static_cast<std::size_t>(at - text);
  }
};

/// Counts a number of the row in `bytes` up by one, the one whose last
/// digit is at `last_digit` and which is `size` digits long: true iff `now`
/// is `before` plus one, both at least 0, and it gains no digit.
template <class Bytes>
KESTOR_ROW_INLINE bool count_up_number(Bytes& bytes, const std::optional<int32_t>& before,
                                       const std::optional<int32_t>& now, std::size_t size,
                                       std::size_t last_digit) {
  if (!before || !now || *before < 0 || int64_t{*now} - *before != 1) return false;
  const std::size_t nines = trailing_nines(*before);
  if (nines >= size) return false;
  count_up(bytes, last_digit, nines);
  return true;
}

/// Stores the ten rows from `row` on, each `length` bytes after the one
/// before and with its sample size's last digit one more: the rows of a
/// sample size's ten from its last digit on, and after them rows whose
/// last digit has run past '9', for the rows that follow to overwrite.
template <class Bytes>
KESTOR_ROW_INLINE void store_ten(char* out, const Bytes& row, const Bytes& one,
                                 std::size_t length) {
  Bytes next = row;
  for (int i = 0; i < 10; ++i) {
    next.store(out);
    out += length;
    next += one;
  }
}

/// The rows of a plan into a buffer that goes to the sink whenever it holds
/// about a mebibyte.
class RowWriter {
 public:
  explicit RowWriter(const std::function<bool(std::string_view)>& sink)
      : sink_(sink), buffer_(new char[kPiece + kVector]) {}

  void put(std::string_view text) {
    std::memcpy(out_, text.data(), text.size());
    out_ += text.size();
  }
  /// The rows for the sample sizes from `first` through the plan's last.
  /// Returns false as soon as the sink does.
  bool rows(const SamplingPlan& plan, int64_t first);
  /// Hands the rest of the buffer to the sink.
  bool finish() { return hand_over(out_); }

 private:
  template <class Bytes>
  KESTOR_ROW_INLINE bool rows_with(const SamplingPlan& plan, int64_t first);
#if KESTOR_WIDE_ROWS
  __attribute__((target("avx2"))) bool wide_rows(const SamplingPlan& plan, int64_t first) {
    return rows_with<WideBytes32>(plan, first);
  }
#endif
  /// Hands the buffer up to `out` to the sink.
  bool hand_over(const char* out) {
    out_ = begin();
    return sink_(std::string_view(begin(), static_cast<std::size_t>(out - begin())));
  }
  char* begin() const { return buffer_.get(); }

  const std::function<bool(std::string_view)>& sink_;
  const std::unique_ptr<char[]> buffer_;
  char* out_ = buffer_.get();
};

template <class Bytes>
bool RowWriter::rows_with(const SamplingPlan& plan, int64_t first) {
  const int64_t last = plan.last_sample_size();
  if (first > last) return true;
  // The steps from the one in effect at `first`.
  const PlanSteps steps = plan.steps();
  const PlanStepIterator end = steps.end();
  PlanStepIterator step = steps.begin();
  std::optional<int32_t> acceptance = step->acceptance, rejection = step->rejection;
  for (++step; step != end && step->n <= first; ++step) {
    acceptance = step->acceptance;
    rejection = step->rejection;
  }

  // The row of sample size n: its text, and in `bytes` when it is at most
  // 32 bytes long; `one` adds one to its last digit.
  RowText text;
  int64_t n = first;
  int digit = 0;  // n's last digit
  int tens = 0;   // n's digit before the last
  Bytes bytes, one;
#define KESTOR_MAKE_ROW()                  \
  do {                                     \
    text.make(n, acceptance, rejection);   \
    digit = static_cast<int>(n % 10);      \
    tens = static_cast<int>(n / 10 % 10);  \
    bytes = Bytes::load(text.text);        \
    one = {};                              \
    add_to_digit(one, text.digits - 1, 1); \
  } while (false)
  KESTOR_MAKE_ROW();

  char* out = out_;
  // Ten rows of 32 bytes from here fit in the piece.
  char* const ten_rows_limit = begin() + kPiece - 10 * kVector;
  char* const row_limit = begin() + kPiece - kLongestRow;
  for (;;) {
    const int64_t step_last = step != end ? int64_t{step->n} - 1 : last;
    while (n <= step_last) {
      if (n >= kTens[text.digits]) KESTOR_MAKE_ROW();
      // The rows up to the step's end or the last sample size of this
      // length.
      int64_t count = std::min(step_last, kTens[text.digits] - 1) - n + 1;
      const std::size_t length = text.length, units = text.digits - 1;
      if (length > kVector) {
        // Digit by digit: the sample size, then the numbers' text.
        const std::size_t tail = length - text.digits;
        for (; count > 0; --count, ++n) {
          if (out > row_limit) {
            if (!hand_over(out)) return false;
            out = begin();
          }
          out = std::to_chars(out, out + kLongestRow, n).ptr;
          std::memcpy(out, text.text + text.digits, tail);
          out += tail;
        }
        digit = static_cast<int>(n % 10);
        tens = static_cast<int>(n / 10 % 10);
        continue;
      }
      // Ten rows at a time, those past the rows' end overwritten later.
      for (;;) {
        if (out > ten_rows_limit) {
          if (!hand_over(out)) return false;
          out = begin();
        }
        store_ten(out, bytes, one, length);
        const int rest = 10 - digit;  // rows to the end of the ten
        if (count < rest) {
          const auto k = static_cast<std::size_t>(count);
          out += k * length;
          n += count;
          digit += static_cast<int>(count);
          add_to_digit(bytes, units, k);
          break;
        }
        out += static_cast<std::size_t>(rest) * length;
        count -= rest;
        n += rest;
        // From ...9 to the next ten: the last digit back to '0' and the
        // carry into the digits before it.
        add_to_digit(bytes, units, static_cast<std::size_t>(9 - digit));
        digit = 0;
        std::size_t nines = 1;
        if (tens < 9) {
          ++tens;
        } else {
          tens = 0;
          nines += trailing_nines((n - 1) / 10);
        }
        // Past the last of its length, the row is made anew.
        if (nines < text.digits) count_up(bytes, units, nines);
        if (count == 0) break;
      }
    }
    if (step == end) break;
    // The next step's numbers into the row: by an addition when a number
    // rose by one without gaining a digit, else anew.
    bool anew = text.length > kVector || n >= kTens[text.digits];
    if (!anew && step->acceptance != acceptance) {
      anew = !count_up_number(bytes, acceptance, step->acceptance, text.acceptance,
                              text.digits + text.acceptance);
    }
    if (!anew && step->rejection != rejection) {
      anew = !count_up_number(bytes, rejection, step->rejection, text.rejection,
                              text.digits + text.acceptance + 1 + text.rejection);
    }
    acceptance = step->acceptance;
    rejection = step->rejection;
    if (anew) KESTOR_MAKE_ROW();
    ++step;
  }
#undef KESTOR_MAKE_ROW
  out_ = out;
  return true;
}

bool RowWriter::rows(const SamplingPlan& plan, int64_t first) {
#if KESTOR_WIDE_ROWS
  if (__builtin_cpu_supports("avx2")) return wide_rows(plan, first);
#endif
  return rows_with<HalvedBytes32>(plan, first);
}

}  // namespace

bool write_plan_csv(const SamplingPlan& plan, const std::function<bool(std::string_view)>& sink) {
  RowWriter writer(sink);
  writer.put(kPlanCsvHeader);
  writer.put("\n");
  return writer.rows(plan, 2) && writer.finish();
}

bool write_plan_csv_rows(const SamplingPlan& plan, int32_t first,
                         const std::function<bool(std::string_view)>& sink) {
  RowWriter writer(sink);
  return writer.rows(plan, first) && writer.finish();
}

}  // namespace kestor
