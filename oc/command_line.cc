// Argument parsing and correction notes.
#include "oc/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "text/double_chars.h"
#include "text/exact_decimal.h"
#include "text/number_reader.h"

namespace kestor {

namespace {

// Compares characters directly, so the answer does not depend on the locale and a negative char is
// simply no digit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// [+-]digits, the whole text.
bool parse_whole(std::string_view text, int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  // The sign is consumed inside the comparison, and a plus leaves negative false. At least one
  // digit must follow, so an empty text, "+" and "-" all fail.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    // Saturates well outside the 32-bit range; the caller rejects it there.
    if (magnitude < int64_t{100000000000}) magnitude = magnitude * 10 + (text[i] - '0');
  }
  // Growth stops once magnitude reaches 1e11, so it stays below 1e12 and neither the sum nor the
  // negation can overflow. Values that fit 32 bits are exact; 4294967297 comes out as itself, not
  // wrapped to 1, so the caller's range check sees it.
  value = negative ? -magnitude : magnitude;
  return true;
}

/// [+-](digits[.digits] | .digits)[(e|E)[+-]digits], the whole text, read
/// with the dialogue's conversion.
bool parse_decimal(std::string_view text, double& value) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass here while ".",
  // "-" and "e5" do not.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != text.size()) return false;
  // The grammar is settled first, so read_double is only given text of this form. It must then use
  // up the whole text, or the value is refused.
  MemorySource source(text.data(), text.size());
  return read_double(source, value) == ReadResult::kNumber && source.remaining() == 0;
}

bool looks_like_number(std::string_view arg) {
  // Tells a negative value from an option: "-5" and "-.5" are values, a lone "-" is not a number.
  // Only the first two characters count, so "-5x" passes too and is refused later, when the value
  // is parsed.
  return arg.size() > 1 && arg[0] == '-' && (is_digit(arg[1]) || arg[1] == '.');
}

// The command returned holds nothing but the action and the message; options read before the error
// are dropped with the caller's own command.
OcCommand error(std::string message) {
  OcCommand command;
  command.action = OcCommand::Action::kError;
  command.error = std::move(message);
  return command;
}

std::string quoted(std::string_view text) {
  std::string out(1, '\'');
  out += text;
  out += '\'';
  return out;
}

/// The path a file name leads to, for telling whether two outputs would
/// land on one file; the name itself where it cannot be resolved.
std::filesystem::path resolved(const std::string& name) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  if (error) return std::filesystem::path(name).lexically_normal();
  // weakly_canonical follows the links in the part of the path that exists and accepts a missing
  // rest, so an output not yet written can be compared: "out.csv" and "./out.csv" come out equal.
  // The error_code overloads report a file system failure without throwing.
  const std::filesystem::path path = std::filesystem::weakly_canonical(absolute, error);
  return (error ? absolute : path).lexically_normal();
}

/// `text` without the blanks around it.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // A non-blank was found above, so a last one exists too: for "  12 " first is 2, the last is 3
  // and the length is 2.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// Reads --k's comma-separated list of k and ranges FIRST-LAST, blanks
/// around each allowed, into `ks`, rising and each once. Returns the error,
/// empty when there is none.
std::string read_k_list(std::string_view list, int32_t N, std::vector<int32_t>& ks) {
  std::size_t start = 0;
  // One k of the list, as typed: a whole number in 0..N.
  auto read_k = [&](std::string_view text, int64_t& value) -> std::string {
    // An empty text, from "1,,3" or a trailing comma, has no digits and is reported here as not a
    // whole number.
    if (!parse_whole(text, value)) return "--k: " + quoted(text) + " is not a whole number";
    if (value < 0 || value > N) {
      return "--k: " + std::string(text) + " is outside 0..N = " + std::to_string(N);
    }
    return {};
  };
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string_view item = trimmed(list.substr(start, comma - start));
    // A '-' past the first character parts a range; a first one is a sign.
    const std::size_t dash = item.size() > 1 ? item.find('-', 1) : std::string_view::npos;
    int64_t first = 0;
    int64_t last = 0;
    // With no dash substr takes the whole item, so a single k and the first end of a range go
    // through one check. "3-7" gives first 3 and then last 7; "-3-7" parts at the second dash and
    // fails on -3.
    std::string problem = read_k(trimmed(item.substr(0, dash)), first);
    if (problem.empty() && dash != std::string_view::npos) {
      problem = read_k(trimmed(item.substr(dash + 1)), last);
      if (problem.empty() && last < first) {
        problem = "--k: " + quoted(item) + " is not a range: " + std::to_string(first) +
                  " is above " + std::to_string(last);
      }
    } else {
      last = first;
    }
    if (!problem.empty()) return problem;
    // Each k is evaluated and printed: a list past this is a slip of the
    // keyboard, not a table anyone reads.
    constexpr int64_t kMostKs = 1000000;
    // Checked before the range is expanded, so "0-2147483647" is refused without filling memory;
    // the count is taken in 64 bits. Duplicates still count here: "0-999999,5" is one over the
    // limit although it names a million different k.
    if (static_cast<int64_t>(ks.size()) + (last - first + 1) > kMostKs) {
      return "--k: more than " + std::to_string(kMostKs) + " values of k";
    }
    // k is 64 bits wide so that the loop can pass a last of 2147483647 and end; a 32-bit counter
    // would overflow.
    for (int64_t k = first; k <= last; ++k) ks.push_back(static_cast<int32_t>(k));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // unique drops only neighbours, so the sort must come first: "5,1-3,2" is 5 1 2 3 2, then 1 2 2
  // 3 5, then 1 2 3 5.
  std::sort(ks.begin(), ks.end());
  ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
  return {};
}

/// Reads --design and --max-n into `request`; returns what is wrong, or
/// nothing.
std::string read_design(const std::string& design, const std::string& max_n,
                        DesignRequest& request) {
  // An empty text means the option was not given, as the command line refuses an empty value, and
  // leaves that part of request as it was.
  if (!design.empty()) {
    const std::string problem = read_design_name(design, request.kind);
    if (!problem.empty()) return "--design: " + problem;
  }
  if (!max_n.empty()) {
    const std::string problem = read_max_n(max_n, request.max_n);
    if (!problem.empty()) return "--max-n: " + problem;
  }
  return {};
}

}  // namespace

std::string read_design_name(std::string_view text, DesignKind& kind) {
  // kind is written only on a match, and an empty return means success. The names come from
  // design_name, but the message below lists them by hand, so a new design has to be added in both
  // places.
  for (const DesignKind known :
       {DesignKind::kSprt, DesignKind::kCalibrated, DesignKind::kOptimal}) {
    if (text == design_name(known)) {
      kind = known;
      return {};
    }
  }
  return kestor::quoted(text) + " is not a design: sprt, calibrated or optimal";
}

std::string read_max_n(std::string_view text, MaxN& max_n) {
  if (text == "none") {
    max_n = {MaxN::Kind::kNone};
  } else if (text == "single") {
    max_n = {MaxN::Kind::kSingle};
  } else {
    int64_t m = 0;
    // The number is compared as 64 bits before it is narrowed, so 4294967298 is refused and does
    // not turn into 2. The words are matched exactly; "None" lands here and is refused as well.
    if (!parse_whole(text, m) || m < 2 || m > INT32_MAX) {
      return kestor::quoted(text) +
             " is not a largest sample size: a whole number from 2 to 2147483647, none or single";
    }
    max_n = {MaxN::Kind::kGiven, static_cast<int32_t>(m)};
  }
  return {};
}

std::string shortest_double(double value) {
  char buffer[kDoubleCharsCapacity];
  return std::string(buffer, shortest_chars(buffer, value));
}

namespace {

/// Reads the text of one value into `values`, or records why it does not
/// read; with `classic`, N, K1 and K2 within kestor's 16-bit counts.
void read_value(Field field, std::string_view text, bool classic, PlanValues& values) {
  // The enumerator's value is the index throughout: 0 to 2 pick N, K1 and K2, 3 and 4 the two
  // levels. Reordering Field would send values to the wrong members.
  const std::size_t i = static_cast<std::size_t>(field);
  int32_t* const whole[] = {&values.raw.N, &values.raw.K1, &values.raw.K2};
  double* const decimal[] = {&values.raw.one_minus_alpha, &values.raw.one_minus_beta};
  // These bounds only keep the number within the integer type. N = 1 or K1 = -5 passes and is
  // stored as typed, for the correction of the values to deal with.
  const int64_t low = classic ? INT16_MIN : INT32_MIN;
  const int64_t high = classic ? INT16_MAX : INT32_MAX;
  values.given[i] = std::string(text);
  // The counts of a lot: N from 2, K1 from its least to N - 1, K2 from one
  // above that to N.
  const int64_t least_k1 = classic ? 1 : 0;
  const int64_t range_low[] = {2, least_k1, least_k1 + 1};
  const int64_t range_high[] = {high, high - 1, high};
  auto fail = [&](FieldErrorKind kind) {
    FieldError error{field, kind, std::string(text), 0, 0};
    // Only the counts raise these two kinds. The range tables have three entries, so for a level,
    // i = 3 or 4, the lookup would run past their end.
    if (kind == FieldErrorKind::kOutsideRange || kind == FieldErrorKind::kAboveClassicLot) {
      error.low = range_low[i];
      error.high = range_high[i];
    }
    values.errors.push_back(std::move(error));
  };
  if (text.empty()) {
    fail(FieldErrorKind::kEmpty);
  } else if (i < 3) {
    int64_t value = 0;
    if (!parse_whole(text, value)) {
      fail(FieldErrorKind::kNotWhole);
    } else if (field == Field::kN && classic && value > high) {
      // This case must come before the general range check, which would catch it too with a less
      // telling message: a lot of 40000 with classic is told that 32767 is the largest.
      fail(FieldErrorKind::kAboveClassicLot);
    } else if (value < low || value > high) {
      fail(FieldErrorKind::kOutsideRange);
    } else {
      *whole[i] = static_cast<int32_t>(value);
    }
  } else if (!parse_decimal(text, *decimal[i - 3])) {
    fail(FieldErrorKind::kNotDecimal);
  } else {
    // The level as typed, for the comparisons a double cannot settle.
    (i == 3 ? values.raw.exact_one_minus_alpha : values.raw.exact_one_minus_beta) =
        read_exact_decimal(text);
  }
}

bool has_error(const PlanValues& values, Field field) {
  // A field that failed has no usable number in values.raw, so this is asked before anything is
  // computed from it.
  return std::any_of(values.errors.begin(), values.errors.end(),
                     [&](const FieldError& e) { return e.field == field; });
}

/// What a probability typed outside 0.5..1 was likely meant to be: a risk
/// typed for its complement (0.05 for 0.95), a percentage (95 for 0.95), or
/// a risk in percent (5 for 0.95); empty where none of these gives a value
/// in 0.5..1.
std::string probability_hint(const ExactDecimal& typed) {
  const ExactDecimal zero{}, half = ExactDecimal::fraction(5, 1), one = ExactDecimal::whole(1);
  const ExactDecimal hundred = ExactDecimal::whole(100);
  auto in = [](const ExactDecimal& v, const ExactDecimal& lo, const ExactDecimal& hi) {
    return compare(v, lo) >= 0 && compare(v, hi) <= 0;
  };
  ExactDecimal v = typed;
  // A value above 1 and up to 100 is taken for a percentage: 97 becomes 0.97 and is offered as it
  // is, 3 becomes 0.03 and is offered as 0.97. 120 and -0.1 stay as they are, fail the next test
  // and get no hint.
  if (compare(v, one) > 0 && in(v, zero, hundred)) v = scaled(v, -2);
  if (!in(v, zero, one)) return {};
  return decimal_text(compare(v, half) >= 0 ? v : one_minus(v));
}

/// What a risk typed outside 0..0.5 was likely meant to be: a level typed
/// for the risk (0.95 for 0.05), a percentage (5 for 0.05) or a level in
/// percent (95 for 0.05); empty where none of these gives a value in 0..0.5.
std::string risk_hint(const ExactDecimal& typed) {
  const ExactDecimal zero{}, half = ExactDecimal::fraction(5, 1), one = ExactDecimal::whole(1);
  ExactDecimal v = typed;
  // The mirror of probability_hint: 7 becomes 0.07 and is offered as it is, 97 becomes 0.97 and is
  // offered as 0.03. 250 is not scaled and gets no hint.
  if (compare(v, one) > 0 && compare(v, ExactDecimal::whole(100)) <= 0) v = scaled(v, -2);
  if (compare(v, zero) < 0 || compare(v, one) > 0) return {};
  return decimal_text(compare(v, half) <= 0 ? v : one_minus(v));
}

}  // namespace

std::vector<Field> lot_fields(const LotForm& form) {
  // The order here is the order in which tokens are read. With shares K1 and K2 are not typed,
  // with risks ACCEPT and REJECT are not, so the size is 5, 3 or 1; parse_command_line counts on
  // these sizes for --also.
  std::vector<Field> fields{Field::kN};
  if (!form.shares()) fields.insert(fields.end(), {Field::kK1, Field::kK2});
  if (!form.risks()) fields.insert(fields.end(), {Field::kAccept, Field::kReject});
  return fields;
}

std::string lot_form_text(const LotForm& form) {
  std::string text;
  for (const Field field : lot_fields(form)) {
    text += (text.empty() ? "" : " ") + std::string(field_name(field));
  }
  return text;
}

PlanValues read_lot_values(std::span<const std::string_view> tokens, const LotForm& form) {
  // Errors are collected, not returned at the first, so one call can report several fields; the
  // caller must look at errors before using raw.
  PlanValues values;
  const std::vector<Field> fields = lot_fields(form);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < tokens.size()) {
      read_value(fields[i], tokens[i], form.classic, values);
    } else {
      values.errors.push_back({fields[i], FieldErrorKind::kMissing, {}, 0, 0});
    }
  }
  // K1 and K2 follow from the shares only once N has been read, and they are taken of the
  // corrected N. With N = 1000, 1% and 5% give 10 and 50.
  if (form.shares() && !has_error(values, Field::kN)) {
    CountsOfShares shares{*form.p1, *form.p2, corrected_lot_size(values.raw.N)};
    const auto N = static_cast<uint32_t>(shares.N);
    shares.K1 = static_cast<int32_t>(nearest_whole_of_product(shares.p1, N));
    // Two shares can round to one count: 0.01 and 0.02 of 10 items both give 0. K2 is then raised
    // to K1 + 1 = 1, so the two hypotheses stay apart.
    shares.K2 =
        std::max(static_cast<int32_t>(nearest_whole_of_product(shares.p2, N)), shares.K1 + 1);
    // The computed counts go back through read_value as text, so that given, raw and the range
    // checks are filled as if they had been typed.
    read_value(Field::kK1, std::to_string(shares.K1), form.classic, values);
    read_value(Field::kK2, std::to_string(shares.K2), form.classic, values);
    values.shares = shares;
  }
  if (form.risks()) {
    // The complement is taken in decimal, so --alpha 0.05 gives exactly 0.95, with no rounding
    // from a binary subtraction.
    read_value(Field::kAccept, decimal_text(one_minus(*form.alpha)), form.classic, values);
    read_value(Field::kReject, decimal_text(one_minus(*form.beta)), form.classic, values);
  }
  if (!form.classic) {
    // Strict probabilities: a level outside 0.5..1 is a mistake to be told,
    // not a value to be corrected into a plan nobody asked for.
    for (const Field field : {Field::kAccept, Field::kReject}) {
      const std::size_t i = static_cast<std::size_t>(field);
      const auto& exact = field == Field::kAccept ? values.raw.exact_one_minus_alpha
                                                  : values.raw.exact_one_minus_beta;
      // A level that already has an error, or has no exact value, is left alone, so one bad text
      // is not reported twice.
      if (has_error(values, field) || values.given[i].empty() || !exact) continue;
      // The exact decimals are compared because the double is too coarse at the ends:
      // 1.00000000000000000001 rounds to 1.0 and would pass.
      if (compare(*exact, ExactDecimal::fraction(5, 1)) >= 0 &&
          compare(*exact, ExactDecimal::whole(1)) <= 0) {
        continue;
      }
      FieldError error{field, FieldErrorKind::kNotProbability, values.given[i], 0, 0};
      error.hint = probability_hint(*exact);
      values.errors.push_back(std::move(error));
    }
  }
  if (tokens.size() > fields.size()) {
    // Only the first surplus token is reported. It is filed under the last field of the form,
    // which keeps it behind the other errors after the sort.
    values.errors.push_back(
        {fields.back(), FieldErrorKind::kUnexpected, std::string(tokens[fields.size()]), 0, 0});
  }
  // The passes above append errors in their own order, K1 and K2 made from shares after ACCEPT for
  // one. The sort restores field order, and being stable it leaves an error of REJECT itself ahead
  // of the surplus token filed under it.
  std::stable_sort(values.errors.begin(), values.errors.end(),
                   [](const FieldError& a, const FieldError& b) { return a.field < b.field; });
  return values;
}

std::string read_lot_form(std::string_view p1, std::string_view p2, std::string_view alpha,
                          std::string_view beta, LotForm& form) {
  const ExactDecimal zero{}, half = ExactDecimal::fraction(5, 1), one = ExactDecimal::whole(1);
  auto share = [&](std::string_view name, std::string_view text,
                   std::optional<ExactDecimal>& out) -> std::string {
    const bool percent = text.ends_with('%');
    const std::string_view number = percent ? text.substr(0, text.size() - 1) : text;
    double ignored = 0.0;
    std::optional<ExactDecimal> value;
    // parse_decimal only checks the form of the number here; its double is thrown away and the
    // share is kept as an exact decimal.
    if (parse_decimal(number, ignored)) value = read_exact_decimal(number);
    if (!value) {
      return std::string(name) + ": " + kestor::quoted(text) +
             " is not a share: a decimal fraction such as 0.01 or a percentage such as 1%";
    }
    // 1% is read as 1 and moved two decimal places to 0.01, so the range check below is the same
    // for both ways of writing.
    if (percent) *value = scaled(*value, -2);
    if (compare(*value, zero) < 0 || compare(*value, one) > 0) {
      std::string message = std::string(name) + ": " + std::string(text) + " is outside " +
                            (percent ? "0%..100%" : "0..1") + ", the share of N";
      // A bare 5 was likely meant as 5%, so that is suggested. A negative value or one above 100
      // would be no share as a percentage either and gets no suggestion.
      if (!percent && compare(*value, ExactDecimal::whole(100)) <= 0 && compare(*value, zero) > 0) {
        message += ": did you mean " + std::string(text) + "%?";
      }
      return message;
    }
    out = value;
    return {};
  };
  auto risk = [&](std::string_view name, std::string_view text, const char* meaning,
                  std::optional<ExactDecimal>& out) -> std::string {
    double ignored = 0.0;
    std::optional<ExactDecimal> value;
    if (parse_decimal(text, ignored)) value = read_exact_decimal(text);
    if (!value) return std::string(name) + ": " + kestor::quoted(text) + " is not a decimal number";
    // form.classic must be set before the call. Classic corrects its levels later, so a risk up to
    // 1 is let through; otherwise 0.5 is the limit, the complement of a level of 0.5.
    const ExactDecimal& high = form.classic ? one : half;
    if (compare(*value, zero) < 0 || compare(*value, high) > 0) {
      std::string message = std::string(name) + ": " + std::string(text) + " is outside 0.." +
                            decimal_text(high) + "; " + std::string(name.substr(2)) + " is " +
                            meaning;
      const std::string hint = risk_hint(*value);
      if (!hint.empty()) message += ": did you mean " + hint + "?";
      return message;
    }
    out = value;
    return {};
  };
  if (p1.empty() != p2.empty()) {
    return std::string("option ") + (p1.empty() ? "--p2" : "--p1") + " needs " +
           (p1.empty() ? "--p1" : "--p2") + " beside it";
  }
  if (alpha.empty() != beta.empty()) {
    return std::string("option ") + (alpha.empty() ? "--beta" : "--alpha") + " needs " +
           (alpha.empty() ? "--alpha" : "--beta") + " beside it";
  }
  if (!p1.empty()) {
    // Both calls run before the loop starts, left to right, so p2 is parsed even if p1 failed, and
    // the first problem is the one returned. After an error form may be partly filled.
    for (std::string problem : {share("--p1", p1, form.p1), share("--p2", p2, form.p2)}) {
      if (!problem.empty()) return problem;
    }
  }
  if (!alpha.empty()) {
    for (std::string problem :
         {risk("--alpha", alpha, "the risk of rejecting a lot at K1 (ACCEPT is 1-alpha)",
               form.alpha),
          risk("--beta", beta, "the risk of accepting a lot at K2 (REJECT is 1-beta)",
               form.beta)}) {
      if (!problem.empty()) return problem;
    }
  }
  return {};
}

// Takes the arguments in passes: the form of the values, then options and values in one loop, then
// conflicts between options, and the values last. What one option means for another is settled
// only after the loop, so options may stand in any order. The first error found ends the parse,
// and --help or --version ends it at once, with whatever follows unchecked.
OcCommand parse_command_line(std::span<const std::string_view> args) {
  OcCommand command;
  std::vector<std::string_view> values;
  std::string k_list;
  std::string design_text;
  std::string max_n_text;
  std::string p1_text, p2_text, alpha_text, beta_text;
  // The options that take a value, what the value is, and where it goes.
  struct ValueOption {
    std::string_view name;
    const char* needs;
    std::string* value;
  };
  std::vector<ValueOption> value_options;
  // Each output option is entered from kOutputOptions with a pointer to its member of command, so
  // a new one there is parsed and checked for shared paths without a change here. Whether it goes
  // with --batch is a separate list further down.
  for (const OutputOption& output : kOutputOptions) {
    value_options.push_back({output.name, "a file name", &(command.*output.path)});
  }
  value_options.insert(
      value_options.end(),
      {
          {"--batch", "a file name", &command.batch_path},
          {"--record", "a file name, or - for standard input", &command.record_path},
          {"--k", "a list of k", &k_list},
          {"--design", "a design: sprt, calibrated or optimal", &design_text},
          {"--max-n", "a largest sample size: a whole number of at least 2, none or single",
           &max_n_text},
          {"--p1", "a share of N: a decimal fraction such as 0.01 or a percentage such as 1%",
           &p1_text},
          {"--p2", "a share of N: a decimal fraction such as 0.05 or a percentage such as 5%",
           &p2_text},
          {"--alpha", "a risk: a decimal number such as 0.05", &alpha_text},
          {"--beta", "a risk: a decimal number such as 0.10", &beta_text},
      });
  // The form of the values, which says how many follow --also, wherever the
  // options that decide it stand.
  LotForm form;
  for (const std::string_view arg : args) {
    if (arg == "--") break;
    auto is = [&](std::string_view name) {
      return arg == name ||
             (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
    };
    // The zero only marks the option as given, so that lot_fields can count; the real values
    // replace this form after the loop.
    if (is("--p1") || is("--p2")) form.p1 = ExactDecimal{};
    if (is("--alpha") || is("--beta")) form.alpha = ExactDecimal{};
  }
  const std::size_t lot_size = lot_fields(form).size();
  std::vector<std::span<const std::string_view>> also_tokens;
  std::vector<std::string_view> seen;
  // Records the name when it is new, so it must be called once per occurrence. --also does not
  // come through here and may be repeated.
  auto first_time = [&](std::string_view name) {
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) return false;
    seen.push_back(name);
    return true;
  };
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // An empty argument, a lone "-", a negative number and everything after "--" are values, as is
    // whatever does not start with a dash.
    if (options_done || arg.size() < 2 || arg[0] != '-' || looks_like_number(arg)) {
      values.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      command.action = OcCommand::Action::kHelp;
      return command;
    }
    if (arg == "--version") {
      command.action = OcCommand::Action::kVersion;
      return command;
    }
    if (arg == "--classic" || arg == "--strict" || arg == "--compare") {
      if (!first_time(arg)) return error("option " + std::string(arg) + " given twice");
      (arg == "--classic"  ? command.classic
       : arg == "--strict" ? command.strict
                           : command.compare) = true;
      continue;
    }
    if (arg == "--also") {
      // The values that follow are a plan of their own, read as the first
      // plan's values are, negative numbers included, once the options
      // that decide their form are all read.
      if (args.size() - i - 1 < lot_size) {
        // Indexed by lot_size, which is 1, 3 or 5; another number of fields needs its word here.
        static constexpr const char* kCounts[] = {"", "one value",  "", "three values",
                                                  "", "five values"};
        return error(std::string("option --also needs ") + kCounts[lot_size] + ": " +
                     lot_form_text(form));
      }
      also_tokens.push_back(args.subspan(i + 1, lot_size));
      i += lot_size;
      continue;
    }
    bool matched = false;
    for (const ValueOption& option : value_options) {
      const std::string name(option.name);
      std::string_view value;
      if (arg == option.name) {
        // An option cannot be the value: "--csv --svg b.svg" lacks the CSV's.
        if (i + 1 == args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
          return error("option " + name + " needs " + option.needs);
        }
        value = args[++i];
      } else if (arg.size() > name.size() && arg.starts_with(option.name) &&
                 arg[name.size()] == '=') {
        // The "=" directly after the name keeps "--plan-steps=x" from matching --plan. This form
        // also takes a value that begins with two dashes.
        value = arg.substr(name.size() + 1);
        if (value.empty()) return error("option " + name + " needs " + option.needs);
      } else {
        continue;
      }
      if (!first_time(option.name)) return error("option " + name + " given twice");
      *option.value = std::string(value);
      matched = true;
      break;
    }
    if (!matched) return error("unknown option " + quoted(arg));
  }

  // Two outputs on one path would leave only the one written last, and an
  // output on the batch file would overwrite the lots being read.
  struct Named {
    std::string_view name;
    const std::string* path;
  };
  std::vector<Named> files;
  for (const OutputOption& output : kOutputOptions) {
    const std::string& path = command.*output.path;
    // Options not given have an empty path. "--json -" is standard output and shares no file; for
    // the other outputs "-" stays in the list as a path.
    if (path.empty() || (output.path == &OcCommand::json_path && path == kStandardStream)) {
      continue;
    }
    files.push_back({output.name, &path});
  }
  for (std::size_t a = 0; a < files.size(); ++a) {
    for (std::size_t b = a + 1; b < files.size(); ++b) {
      if (resolved(*files[a].path) == resolved(*files[b].path)) {
        return error("options " + std::string(files[a].name) + " and " +
                     std::string(files[b].name) + " name the same file " +
                     kestor::quoted(*files[b].path));
      }
    }
    if (!command.batch_path.empty() && command.batch_path != kStandardStream &&
        resolved(*files[a].path) == resolved(command.batch_path)) {
      return error("option " + std::string(files[a].name) + " names the batch file " +
                   kestor::quoted(*files[a].path));
    }
    if (!command.record_path.empty() && command.record_path != kStandardStream &&
        resolved(*files[a].path) == resolved(command.record_path)) {
      return error("option " + std::string(files[a].name) + " names the record's file " +
                   kestor::quoted(*files[a].path));
    }
  }

  // An output on the program's own standard input, where that is a file,
  // would overwrite what the program was given.
  struct stat input {};
  // A pipe or a terminal has nothing to overwrite, so only a regular file counts. Device and inode
  // identify the file whatever path it was opened by, and a redirection leaves no name to compare.
  // An output that does not exist yet makes stat fail and is no conflict.
  if (::fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode)) {
    for (const Named& file : files) {
      struct stat output {};
      if (::stat(file.path->c_str(), &output) == 0 && output.st_dev == input.st_dev &&
          output.st_ino == input.st_ino) {
        return error("option " + std::string(file.name) + " names the standard input " +
                     kestor::quoted(*file.path));
      }
    }
  }

  // The record prints in place of the summary and sets the status itself.
  if (!command.record_path.empty()) {
    // Only "--json -" competes with the record for standard output; --json with a file name is
    // allowed. --batch is refused here, which is why the batch list below does not name --record.
    const std::pair<bool, std::string_view> alone[] = {
        {command.strict, "--strict"},
        {command.compare, "--compare"},
        {command.json_path == kStandardStream, "--json -"},
        {!command.batch_path.empty(), "--batch"},
    };
    for (const auto& [given, name] : alone) {
      if (given) {
        return error("option --record does not go with " + std::string(name) +
                     ": the record prints in place of the summary");
      }
    }
  }

  if (!design_text.empty() || !max_n_text.empty()) {
    if (command.classic) {
      return error(std::string("option ") + (design_text.empty() ? "--max-n" : "--design") +
                   " does not go with --classic, which designs kestor's own plan");
    }
    const std::string problem = read_design(design_text, max_n_text, command.design);
    if (!problem.empty()) return error(problem);
  }

  // Drops the placeholders of the first pass. classic has to be set before read_lot_form, whose
  // limit for the risks depends on it.
  form = LotForm{};
  form.classic = command.classic;
  if (const std::string problem = read_lot_form(p1_text, p2_text, alpha_text, beta_text, form);
      !problem.empty()) {
    return error(problem);
  }
  // Stored before the batch branch returns, so that a batch run has the form its lots are typed
  // in.
  command.form = form;

  if (!command.batch_path.empty()) {
    // The lots come from the file; what is drawn or written for one lot
    // alone has no place in a run of many.
    if (!values.empty()) {
      return error("unexpected argument " + quoted(values.front()) +
                   ": --batch reads the lots from its file");
    }
    const std::pair<bool, std::string_view> alone[] = {
        {!command.also.empty() || !also_tokens.empty(), "--also"},
        {!k_list.empty(), "--k"},
        {!command.csv_path.empty(), "--csv"},
        {!command.svg_path.empty(), "--svg"},
        {!command.plan_path.empty(), "--plan"},
        {!command.plan_steps_path.empty(), "--plan-steps"},
        {!command.card_path.empty(), "--card"},
        {command.compare, "--compare"},
    };
    for (const auto& [given, name] : alone) {
      if (given) return error("option " + std::string(name) + " does not go with --batch");
    }
    // No lot is read on this path: raw, given and shares keep their defaults.
    command.action = OcCommand::Action::kRun;
    return command;
  }

  // Counted before the values are read, so a surplus argument is reported ahead of a fault in the
  // values. When options supply some of them the message lists those still typed: with --p1 and
  // --p2, N ACCEPT REJECT.
  if (values.size() > lot_size) {
    std::string message = "unexpected argument " + quoted(values[lot_size]) + " after " +
                          std::string(field_name(lot_fields(form).back()));
    if (lot_size < kFieldCount) message += " (the values are " + lot_form_text(form) + ")";
    return error(message);
  }
  PlanValues read = read_lot_values(values, form);
  if (!read.errors.empty()) {
    // The message is built first, since it refers to an element of read.errors, which the next
    // line moves away. It tells one error; field_errors carries them all.
    OcCommand failed = error(field_error_message(reported_field_error(read.errors)));
    failed.field_errors = std::move(read.errors);
    return failed;
  }
  command.raw = read.raw;
  command.given = std::move(read.given);
  command.shares = read.shares;
  // Each --also lot in the same form, --classic's limits included, as
  // --classic designs the --also plans too.
  for (const std::span<const std::string_view> tokens : also_tokens) {
    const PlanValues plan = read_lot_values(tokens, form);
    if (!plan.errors.empty()) {
      return error("--also: " + field_error_message(reported_field_error(plan.errors)));
    }
    // The further plan gets only what belongs to its lot; the design request and the k list are
    // not copied into it.
    OcCommand also;
    also.action = OcCommand::Action::kRun;
    also.classic = command.classic;
    also.form = form;
    also.raw = plan.raw;
    also.given = plan.given;
    also.shares = plan.shares;
    command.also.push_back(std::move(also));
  }
  if (!k_list.empty()) {
    // Comes last because the list is checked against the corrected N, which needs a lot that has
    // been read without error.
    const std::string problem = read_k_list(k_list, corrected_lot_size(command.raw.N), command.ks);
    if (!problem.empty()) return error(problem);
    command.ks_given = true;
  }
  command.action = OcCommand::Action::kRun;
  return command;
}

// Reads the values as the command line's own lot is read, from separate texts. On an error the
// result holds the message of one and the list of all. Otherwise only the lot and its form are
// set; design, k list and outputs keep their defaults.
OcCommand command_of_values(std::span<const std::string> texts, const LotForm& form) {
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  PlanValues read = read_lot_values(views, form);
  OcCommand command;
  if (!read.errors.empty()) {
    command = error(field_error_message(reported_field_error(read.errors)));
    command.field_errors = std::move(read.errors);
    return command;
  }
  command.action = OcCommand::Action::kRun;
  command.classic = form.classic;
  command.form = form;
  command.raw = read.raw;
  command.given = std::move(read.given);
  command.shares = read.shares;
  return command;
}

namespace {

/// The range of a count out of range, its ends joined by `to`: "2 to
/// 2147483647", "0..N - 1", "K1 + 1..N".
std::string range_text(const FieldError& error, const char* to) {
  // The upper end for K1 and both ends for K2 depend on other values, so they are given as
  // formulas: K1 reads "0..N - 1" or, with classic, "1..N - 1". Only N has two numbers to print.
  switch (error.field) {
    case Field::kK1:
      return std::to_string(error.low) + to + "N - 1";
    case Field::kK2:
      return std::string("K1 + 1") + to + "N";
    default:
      return std::to_string(error.low) + to + std::to_string(error.high);
  }
}

}  // namespace

// Most of these texts leave out the field's name, which field_error_message puts in front; the
// empty, out-of-range and unexpected ones name it themselves.
std::string field_error_text(const FieldError& error) {
  switch (error.kind) {
    case FieldErrorKind::kMissing:
      return "missing";
    case FieldErrorKind::kNotWhole:
      return kestor::quoted(error.given) + " is not a whole number";
    case FieldErrorKind::kEmpty:
      return std::string(field_name(error.field)) + " is empty";
    case FieldErrorKind::kOutsideRange:
      return std::string(field_name(error.field)) + " must be " + range_text(error, " to ");
    case FieldErrorKind::kAboveClassicLot:
      return error.given + " is above " + std::to_string(error.high) +
             ", the largest lot --classic takes";
    case FieldErrorKind::kNotDecimal:
      return kestor::quoted(error.given) + " is not a decimal number";
    case FieldErrorKind::kNotProbability: {
      std::string text = error.given + " is outside 0.5..1; " +
                         (error.field == Field::kAccept
                              ? "ACCEPT is 1-alpha, the probability of accepting a lot at K1"
                              : "REJECT is 1-beta, the probability of rejecting a lot at K2");
      if (!error.hint.empty()) text += ": did you mean " + error.hint + "?";
      return text;
    }
    case FieldErrorKind::kUnexpected:
      return "unexpected argument " + kestor::quoted(error.given) + " after " +
             std::string(field_name(error.field));
  }
  return {};
}

std::string field_error_message(const FieldError& error) {
  const std::string name(field_name(error.field));
  if (error.kind == FieldErrorKind::kMissing) return "missing argument " + name;
  if (error.kind == FieldErrorKind::kUnexpected || error.kind == FieldErrorKind::kEmpty) {
    return field_error_text(error);
  }
  if (error.kind == FieldErrorKind::kOutsideRange) {
    // Words the range differently from field_error_text: "N: 3000000000 is outside 2..2147483647"
    // here, "N must be 2 to 2147483647" there.
    return name + ": " + error.given + " is outside " + range_text(error, "..");
  }
  return name + ": " + field_error_text(error);
}

// errors must not be empty, as front() has nothing to return then, and the result lives only as
// long as the errors do. A missing value goes first: for "1000 x" the missing K2 is reported, not
// the unreadable K1.
const FieldError& reported_field_error(std::span<const FieldError> errors) {
  for (const FieldError& error : errors) {
    if (error.kind == FieldErrorKind::kMissing) return error;
  }
  return errors.front();
}

// The names are string literals, so the view stays valid. The switch has no default, which lets a
// compiler warn when a new kind has no name; a value outside the enumeration gives an empty view.
std::string_view field_error_kind_name(FieldErrorKind kind) {
  switch (kind) {
    case FieldErrorKind::kMissing:
      return "missing";
    case FieldErrorKind::kEmpty:
      return "empty";
    case FieldErrorKind::kNotWhole:
      return "not-whole";
    case FieldErrorKind::kOutsideRange:
      return "outside-range";
    case FieldErrorKind::kAboveClassicLot:
      return "above-classic-lot";
    case FieldErrorKind::kNotDecimal:
      return "not-decimal";
    case FieldErrorKind::kNotProbability:
      return "not-probability";
    case FieldErrorKind::kUnexpected:
      return "unexpected";
  }
  return {};
}

std::string_view correction_rule_name(CorrectionRule rule) {
  switch (rule) {
    case CorrectionRule::kLotAtLeast2:
      return "lot-at-least-2";
    case CorrectionRule::kK1Range:
      return "K1-range";
    case CorrectionRule::kK2Range:
      return "K2-range";
    case CorrectionRule::kProbabilityAtMost1:
      return "probability-at-most-1";
    case CorrectionRule::kAcceptanceWarning:
      return "acceptance-warning";
    case CorrectionRule::kRejectionWarning:
      return "rejection-warning";
    case CorrectionRule::kAtLeastAlpha:
      return "at-least-alpha";
  }
  return {};
}

std::string correction_text(const Correction& c) {
  // Counts are whole, held exactly in the doubles.
  auto count = [](double value) { return std::to_string(static_cast<int64_t>(value)); };
  const bool is_count = c.field == Field::kN || c.field == Field::kK1 || c.field == Field::kK2;
  std::string why;
  // low and high mean what the rule makes of them: the ends of the range for K1 and K2, and low
  // alone is alpha for kAtLeastAlpha. K1 = 1000 in a lot of 1000 gives "corrected to 999: K1 is 0
  // to N - 1 = 999".
  switch (c.rule) {
    case CorrectionRule::kLotAtLeast2:
      why = "a lot holds at least " + count(c.low) + " items";
      break;
    case CorrectionRule::kK1Range:
      why = "K1 is " + count(c.low) + " to N - 1 = " + count(c.high);
      break;
    case CorrectionRule::kK2Range:
      why = "K2 is K1 + 1 = " + count(c.low) + " to N = " + count(c.high);
      break;
    case CorrectionRule::kProbabilityAtMost1:
      why = "a probability is at most 1";
      break;
    case CorrectionRule::kAcceptanceWarning:
      why = "WARNING: the acceptance level is usually chosen to be large";
      break;
    case CorrectionRule::kRejectionWarning:
      why = "WARNING: the rejection level is usually chosen to be large";
      break;
    case CorrectionRule::kAtLeastAlpha:
      why = "the rejection probability is at least alpha = " + shortest_double(c.low);
      break;
  }
  return "corrected to " + (is_count ? count(c.used) : shortest_double(c.used)) + ": " + why;
}

std::string correction_note(const Correction& correction, std::string_view given) {
  return std::string(field_name(correction.field)) + " " + std::string(given) + " " +
         correction_text(correction);
}

std::vector<std::string> correction_notes(const OcCommand& command,
                                          const CorrectedParameters& corrected) {
  std::vector<std::string> notes;
  for (const Correction& c : corrected.corrections) {
    // given is indexed by the enumerator, as read_value fills it, so corrected must come from the
    // values of this same command. For counts made from shares it holds the computed number.
    notes.push_back(correction_note(c, command.given[static_cast<std::size_t>(c.field)]));
  }
  return notes;
}

std::string usage_text() {
  // Adjacent literals join into one text, so each line carries its own newline. The limits stated
  // here are enforced elsewhere: 2147483647 in read_max_n and read_value, 32767 in read_value, 0
  // to 0.5 in read_lot_form, 0.5 to 1 in read_lot_values. A change there has to be repeated here.
  return "Usage: kestor-oc [--design NAME] [--max-n M] [--classic] [--k LIST] [--csv FILE]\n"
         "                 [--svg FILE] [--plan FILE] [--plan-steps FILE] [--json FILE]\n"
         "                 [--card FILE] [--record FILE] [--strict] [--compare]\n"
         "                 [--p1 P --p2 P] [--alpha A --beta B]\n"
         "                 N K1 K2 ACCEPT REJECT [--also N K1 K2 ACCEPT REJECT]...\n"
         "       kestor-oc [--design NAME] [--max-n M] [--classic] [--json FILE]\n"
         "                 [--p1 P --p2 P] [--alpha A --beta B] [--strict] --batch FILE\n"
         "\n"
         "Designs the item-by-item sequential sampling plan for a lot of N items, testing\n"
         "H(1): k <= K1 against H(2): k >= K2, and evaluates it exactly for the numbers k\n"
         "of nonconforming items in the lot: every k = 0..N up to N = 20000, above that a\n"
         "grid of 1001 values of k holding every k within 50 of K1 and of K2.\n"
         "\n"
         "  N, K1, K2    whole numbers: lot size, low and high nonconformance numbers,\n"
         "               N at most 2147483647; K1 = 0 accepts only a lot with no\n"
         "               nonconforming item\n"
         "  ACCEPT       acceptance probability at K1 (1-alpha), a decimal number\n"
         "               from 0.5 to 1\n"
         "  REJECT       rejection probability at K2 (1-beta), a decimal number\n"
         "               from 0.5 to 1\n"
         "\n"
         "  --p1 P --p2 P\n"
         "               give K1 and K2 as shares of N instead, decimal fractions (0.01)\n"
         "               or percentages (1%): K = p N rounded to the nearest whole\n"
         "               number, halves away from zero, K1 at least 0, K2 at least\n"
         "               K1 + 1; the values are then N ACCEPT REJECT\n"
         "  --alpha A --beta B\n"
         "               give the risks instead of ACCEPT and REJECT, each from 0 to\n"
         "               0.5: ACCEPT = 1 - A, REJECT = 1 - B; the values are then\n"
         "               N K1 K2, or N alone with --p1 and --p2 too\n"
         "The same form holds after --also.\n"
         "\n"
         "A probability outside 0.5..1 (or a risk outside 0..0.5) is a usage error.\n"
         "The other values are corrected as kestor's dialogue corrects them, K1 into\n"
         "0..N - 1; with --classic every value is, K1 into 1..N - 1 and the\n"
         "probabilities into 0.5..1. Each correction is noted on standard error.\n"
         "The summary goes to standard output; it states p1 = K1/N and p2 = K2/N and\n"
         "gives J, the mean of the ASN at K1 and at K2, and a bound that no plan\n"
         "meeting the risks can go below.\n"
         "\n"
         "Designs (--design NAME):\n"
         "  optimal      the default: the least J among all plans of at most M items whose\n"
         "               exact risks are at most those asked (M: twice the single plan's n)\n"
         "  calibrated   Wald's test on the exact ratios with its limits fitted so that\n"
         "               the exact risks hold with as small a J as the search finds\n"
         "  sprt         Wald's test on the exact ratios with Wald's limits, which can miss\n"
         "               the risks asked; it always closes by sample size N\n"
         "\n"
         "Options:\n"
         "  --max-n M    inspect at most M items: at n = M every lot is decided; M is a\n"
         "               whole number, none (no bound, the default of sprt and calibrated)\n"
         "               or single (the exact single sampling plan's n)\n"
         "  --classic    design with kestor's own 16-bit search instead, N at most 32767:\n"
         "               the plan kestor writes, with its capacity aborts\n"
         "  --k LIST     evaluate only the k of LIST, whole numbers and ranges FIRST-LAST\n"
         "               separated by commas, and tabulate them in the summary\n"
         "  --csv FILE   write one row per k, p = k/N beside it:\n"
         "               k,p,p_accept,p_reject,p_undecided,asn,aoq,ati,n50,n90,n99,n999,\n"
         "               p_more_than_single: the items by which 50, 90, 99 and 99.9 % of\n"
         "               lots are decided; P(more items than the single sampling plan's n)\n"
         "  --svg FILE   write a chart of the plan and its OC, ASN, AOQ and ATI curves\n"
         "  --plan FILE  write the plan: one row n,acceptance,rejection per sample size\n"
         "  --plan-steps FILE\n"
         "               write the plan's rows where a number changes, each holding\n"
         "               until the next, in the columns of --plan\n"
         "  --json FILE  write everything the summary says as one JSON object; FILE -\n"
         "               writes it on standard output in place of the summary\n"
         "  --batch FILE design and evaluate one lot a line of FILE (- for standard\n"
         "               input), N K1 K2 ACCEPT REJECT, blank lines and # comments\n"
         "               skipped; one CSV row per lot on standard output, or one JSON\n"
         "               object a line with --json; a line that does not read is\n"
         "               reported with its number and the others go on\n"
         "  --card FILE  write the plan card to print for the inspector: an HTML page,\n"
         "               plain text when FILE ends in .txt\n"
         "  --record FILE\n"
         "               follow the record of an inspection, one item a line (0, g or ok\n"
         "               conforming; 1, b or nc nonconforming; blank lines and lines\n"
         "               starting with # skipped) from FILE, - for standard input:\n"
         "               prints n, d and the decision after each item instead of the\n"
         "               summary, and stops reading at the decision\n"
         "  --strict     exit with status 3 when the plan falls short of what was asked\n"
         "  --compare    evaluate the other designs, Wald's binomial plan and the exact\n"
         "               single sampling plan for the same lot and risks, in one table\n"
         "  --also N K1 K2 ACCEPT REJECT\n"
         "               a further plan, its values in the form of the lot's own: a\n"
         "               row of its own in a table under the summary, its OC, ASN and\n"
         "               AOQ curves on the chart, and its ATI curve where its N is the\n"
         "               first plan's\n"
         "  --help       show this text and exit\n"
         "  --version    show the version and exit\n"
         "\n"
         "The summary ends with the verdict: every way the plan falls short of the\n"
         "nominal risks (by how much), never rejects or never accepts a lot, leaves\n"
         "lots undecided or judges nothing; or that it meets both risks.\n"
         "\n"
         "A file is written whole or not at all. A long design or evaluation shows its\n"
         "progress on standard error when that is a terminal.\n"
         "\n"
         "Exit status:\n"
         "  0  done\n"
         "  1  an output could not be written, a record could not be read, or the run\n"
         "     could not complete (memory)\n"
         "  2  usage error (also a --max-n too small for any plan of the design, and a\n"
         "     batch file that cannot be opened)\n"
         "  3  --strict and a plan that falls short (with --batch: any lot)\n"
         "  4  a record that ended undecided\n"
         "  5  a record or batch line that did not read\n"
         "Where several hold, 1 comes before 5 and 5 before 3.\n";
}

}  // namespace kestor
