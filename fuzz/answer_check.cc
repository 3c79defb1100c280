// The reads are checked against a scan of the same bytes by the rules that
// number_reader.h states: which characters a read takes, and the value, the
// integer reduced modulo 65536 by hand and the double as strtod reads the
// text taken.
#include "fuzz/answer_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "control/dialogue.h"
#include "engine/plan_types.h"
#include "tests/support/test_support.h"
#include "text/number_reader.h"

namespace kestor::fuzz {

namespace {

// Prints one line and aborts, so it never returns to the check that called it. At most 80 bytes of
// the text are shown, with "..." after a longer one. Quotes, backslashes and bytes outside
// printable ASCII come out as \xNN, which keeps arbitrary input on one readable line. An empty
// text is left out altogether.
[[noreturn]] void fail(const char* what, std::string_view taken = {}) {
  std::fprintf(stderr, "answer check failed: %s", what);
  if (!taken.empty()) {
    std::fprintf(stderr, " (text \"");
    for (const char c : taken.substr(0, 80)) {
      // Where char is signed, a byte such as 0x80 is negative and would print as ffffff80 without
      // this cast.
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
        std::fputc(c, stderr);
      } else {
        std::fprintf(stderr, "\\x%02x", byte);
      }
    }
    std::fprintf(stderr, "%s\")", taken.size() > 80 ? "..." : "");
  }
  std::fputc('\n', stderr);
  std::abort();
}

void require(bool holds, const char* what, std::string_view taken = {}) {
  if (!holds) fail(what, taken);
}

void check_dialogue(const char* data, std::size_t size) {
  MemorySource in(data, size);
  testing::FakeConsole console;
  PlanParameters p;
  // A block of memory ends but never halts.
  require(run_dialogue(in, console, p), "the dialogue reported a halt");
  const bool nan = std::isnan(p.one_minus_alpha) || std::isnan(p.alpha) ||
                   std::isnan(p.one_minus_beta) || std::isnan(p.beta) ||
                   std::isnan(p.reject_limit) || std::isnan(p.accept_limit);
  // Each range is written as the negation of what must hold, so a NaN fails it too. alpha and beta
  // are compared exactly: each must be the very double that the subtraction from 1.0 gives.
  // reject_limit has no upper bound here, so infinity passes.
  if (nan || !(p.N >= 2 && p.K1 >= 1 && p.K1 < p.K2 && p.K2 <= p.N) ||
      !(p.one_minus_alpha >= 0.5 && p.one_minus_alpha <= 1.0) ||
      !(p.one_minus_beta >= 0.5 && p.one_minus_beta <= 1.0) ||
      !(p.alpha == 1.0 - p.one_minus_alpha) || !(p.beta == 1.0 - p.one_minus_beta) ||
      !(p.reject_limit >= 1.0) || !(p.accept_limit >= 0.0 && p.accept_limit <= 1.0)) {
    // Seventeen significant digits identify a double uniquely, so the failing values can be
    // reproduced from the output.
    std::fprintf(stderr,
                 "N %d K1 %d K2 %d 1-alpha %.17g alpha %.17g 1-beta %.17g beta %.17g A %.17g "
                 "B %.17g\n",
                 p.N, p.K1, p.K2, p.one_minus_alpha, p.alpha, p.one_minus_beta, p.beta,
                 p.reject_limit, p.accept_limit);
    fail("a parameter left its range after the dialogue");
  }
}

// Spelled out instead of calling std::isspace, which depends on the locale and is undefined for
// negative char values.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }

std::size_t skip_space(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_space(text[pos])) ++pos;
  return pos;
}

std::size_t skip_digits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos;
}

// The offset of the next unread byte, which holds only if `in` was built over exactly `text`.
std::size_t taken(const MemorySource& in, std::string_view text) {
  return text.size() - in.remaining();
}

/// Reads integers until the text is used up, stepping over each byte that
/// no number begins with.
void check_int_reads(std::string_view text) {
  // Preset before each read, to show that a read without a number leaves its output untouched.
  constexpr int16_t kBefore = 12345;
  MemorySource in(text.data(), text.size());
  while (in.remaining() > 0) {
    const std::size_t start = taken(in, text);
    // [sign] digits, after white space.
    std::size_t pos = skip_space(text, start);
    const std::size_t number = pos;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && is_sign(text[pos])) ++pos;
    // A sign is taken even when no digit follows: for "-x" the reader must stop at the x, having
    // taken the "-", and report no number.
    const std::size_t digits = pos;
    pos = skip_digits(text, pos);
    unsigned modulo = 0;
    for (std::size_t i = digits; i < pos; ++i) {
      // Reducing at every digit keeps the sum below 655,360 however long the number is. "70000"
      // goes 7, 70, 700, 7000, then 70000 - 65536 = 4464.
      modulo = (modulo * 10 + static_cast<unsigned>(text[i] - '0')) % 65536;
    }
    // The outer remainder matters for "-0", where 65536 - 0 has to become 0 again.
    if (negative) modulo = (65536 - modulo) % 65536;
    // The upper half of the range maps to negatives: 40000 becomes -25536, and "-32768" stays
    // -32768.
    const int16_t expected =
        static_cast<int16_t>(modulo >= 32768 ? static_cast<int>(modulo) - 65536 : modulo);
    const std::string_view token = text.substr(number, pos - number);

    int16_t value = kBefore;
    const ReadResult result = read_int16(in, value);
    require(taken(in, text) == pos, "read_int16 took other characters than its number", token);
    if (pos > digits) {
      require(result == ReadResult::kNumber && value == expected,
              "read_int16 read another value than the text's modulo 65536", token);
    } else {
      require(result == ReadResult::kNoNumber && value == kBefore,
              "read_int16 read a number without a digit", token);
    }
    // A read that takes nothing would repeat forever, so one byte is dropped: in "x12" the x is
    // skipped and the next read gets 12.
    if (taken(in, text) == start) in.take();
  }
}

/// Reads doubles until the text is used up, stepping over each byte that no
/// number begins with.
void check_double_reads(std::string_view text) {
  constexpr double kBefore = -12345.5;
  MemorySource in(text.data(), text.size());
  while (in.remaining() > 0) {
    const std::size_t start = taken(in, text);
    // [sign] digits [. digits], and after a mantissa digit [e [sign] digits].
    std::size_t pos = skip_space(text, start);
    const std::size_t number = pos;
    if (pos < text.size() && is_sign(text[pos])) ++pos;
    const std::size_t integer = pos;
    pos = skip_digits(text, pos);
    // A digit on either side of the point is enough, so "5." and ".5" are numbers and "." is not.
    bool has_digit = pos > integer;
    if (pos < text.size() && text[pos] == '.') {
      const std::size_t fraction = ++pos;
      pos = skip_digits(text, pos);
      has_digit = has_digit || pos > fraction;
    }
    // Without a mantissa digit the e is not taken: ".e5" gives a failed read of ".", then a
    // skipped e, then the number 5.
    if (has_digit && pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
      ++pos;
      if (pos < text.size() && is_sign(text[pos])) ++pos;
      pos = skip_digits(text, pos);
    }
    // Copied into a string because strtod needs a terminating null, which a view into the input
    // lacks.
    const std::string token(text.substr(number, pos - number));

    double value = kBefore;
    const ReadResult result = read_double(in, value);
    require(taken(in, text) == pos, "read_double took other characters than its number", token);
    if (has_digit) {
      // strtod takes the longest number at the start: "1e+" gives 1.
      const double expected = std::strtod(token.c_str(), nullptr);
      require(result == ReadResult::kNumber, "read_double read no number", token);
      // -0.0 == 0.0 holds, so only the sign bit tells whether "-0" kept its sign.
      require(value == expected && std::signbit(value) == std::signbit(expected),
              "read_double read another value than strtod", token);
    } else {
      require(result == ReadResult::kNoNumber && value == kBefore,
              "read_double read a number without a mantissa digit", token);
    }
    if (taken(in, text) == start) in.take();
  }
}

}  // namespace

// Each check reads the same bytes from the start through its own source, so none depends on how
// far another got. With no bytes the two number loops do not run, but the dialogue still does.
void check_answers(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_dialogue(text.data(), text.size());
  check_int_reads(text);
  check_double_reads(text);
}

}  // namespace kestor::fuzz
