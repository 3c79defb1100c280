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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// [+-]digits, the whole text.
bool parse_whole(std::string_view text, int64_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    // Saturates well outside the 32-bit range; the caller rejects it there.
    if (magnitude < int64_t{100000000000}) magnitude = magnitude * 10 + (text[i] - '0');
  }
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
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != text.size()) return false;
  MemorySource source(text.data(), text.size());
  return read_double(source, value) == ReadResult::kNumber && source.remaining() == 0;
}

bool looks_like_number(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' && (is_digit(arg[1]) || arg[1] == '.');
}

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
  const std::filesystem::path path = std::filesystem::weakly_canonical(absolute, error);
  return (error ? absolute : path).lexically_normal();
}

/// Reads --k's comma-separated list into `ks`, rising and each once.
/// Returns the error, empty when there is none.
std::string read_k_list(std::string_view list, int32_t N, std::vector<int32_t>& ks) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string_view item = list.substr(start, comma - start);
    int64_t value = 0;
    if (!parse_whole(item, value)) return "--k: " + quoted(item) + " is not a whole number";
    if (value < 0 || value > N) {
      return "--k: " + std::string(item) + " is outside 0..N = " + std::to_string(N);
    }
    ks.push_back(static_cast<int32_t>(value));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::sort(ks.begin(), ks.end());
  ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
  return {};
}

/// Reads --design and --max-n into `request`; returns what is wrong, or
/// nothing.
std::string read_design(const std::string& design, const std::string& max_n,
                        DesignRequest& request) {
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

PlanValues read_plan_values(std::span<const std::string_view> texts, bool classic) {
  PlanValues values;
  int32_t* const whole[] = {&values.raw.N, &values.raw.K1, &values.raw.K2};
  double* const decimal[] = {&values.raw.one_minus_alpha, &values.raw.one_minus_beta};
  const int64_t low = classic ? INT16_MIN : INT32_MIN;
  const int64_t high = classic ? INT16_MAX : INT32_MAX;
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const Field field = static_cast<Field>(i);
    if (i >= texts.size()) {
      values.errors.push_back({field, FieldErrorKind::kMissing, {}, 0, 0});
      continue;
    }
    const std::string_view text = texts[i];
    values.given[i] = std::string(text);
    auto fail = [&](FieldErrorKind kind) {
      const bool range =
          kind == FieldErrorKind::kOutsideRange || kind == FieldErrorKind::kAboveClassicLot;
      values.errors.push_back({field, kind, std::string(text), range ? low : 0, range ? high : 0});
    };
    if (i < 3) {
      int64_t value = 0;
      if (!parse_whole(text, value)) {
        fail(FieldErrorKind::kNotWhole);
      } else if (field == Field::kN && classic && value > high) {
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
  return values;
}

OcCommand parse_command_line(std::span<const std::string_view> args) {
  OcCommand command;
  std::vector<std::string_view> values;
  std::string k_list;
  std::string design_text;
  std::string max_n_text;
  // The options that take a value, what the value is, and where it goes.
  struct ValueOption {
    std::string_view name;
    const char* needs;
    std::string* value;
  };
  const ValueOption value_options[] = {
      {"--csv", "a file name", &command.csv_path},
      {"--svg", "a file name", &command.svg_path},
      {"--plan", "a file name", &command.plan_path},
      {"--k", "a list of k", &k_list},
      {"--design", "a design: sprt, calibrated or optimal", &design_text},
      {"--max-n", "a largest sample size: a whole number of at least 2, none or single",
       &max_n_text},
  };
  std::vector<std::string_view> seen;
  auto first_time = [&](std::string_view name) {
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) return false;
    seen.push_back(name);
    return true;
  };
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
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
      // The five values that follow are a plan of their own, read as the
      // first plan's values are, negative numbers included.
      if (args.size() - i - 1 < kValueNames.size()) {
        return error("option --also needs five values: N K1 K2 ACCEPT REJECT");
      }
      const PlanValues plan = read_plan_values(args.subspan(i + 1, kValueNames.size()), false);
      i += kValueNames.size();
      if (!plan.errors.empty()) {
        return error("--also: " + field_error_message(reported_field_error(plan.errors)));
      }
      OcCommand also;
      also.action = OcCommand::Action::kRun;
      also.raw = plan.raw;
      also.given = plan.given;
      command.also.push_back(std::move(also));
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

  // Two outputs on one path would leave only the one written last.
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t b = a + 1; b < 3; ++b) {
      const std::string& first = *value_options[a].value;
      const std::string& second = *value_options[b].value;
      if (!first.empty() && !second.empty() && resolved(first) == resolved(second)) {
        return error("options " + std::string(value_options[a].name) + " and " +
                     std::string(value_options[b].name) + " name the same file " +
                     kestor::quoted(second));
      }
    }
  }

  // An output on the program's own standard input, where that is a file,
  // would overwrite what the program was given.
  struct stat input {};
  if (::fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode)) {
    for (std::size_t a = 0; a < 3; ++a) {
      const std::string& path = *value_options[a].value;
      struct stat output {};
      if (!path.empty() && ::stat(path.c_str(), &output) == 0 && output.st_dev == input.st_dev &&
          output.st_ino == input.st_ino) {
        return error("option " + std::string(value_options[a].name) + " names the standard input " +
                     kestor::quoted(path));
      }
    }
  }

  if (values.size() > kValueNames.size()) {
    return error("unexpected argument " + quoted(values[kValueNames.size()]) + " after REJECT");
  }
  PlanValues read = read_plan_values(values, command.classic);
  if (!read.errors.empty()) {
    OcCommand failed = error(field_error_message(reported_field_error(read.errors)));
    failed.field_errors = std::move(read.errors);
    return failed;
  }
  command.raw = read.raw;
  command.given = std::move(read.given);
  // --classic designs the --also plans too, so they keep its limits.
  for (const OcCommand& also : command.also) {
    if (!command.classic) break;
    const std::vector<std::string_view> texts(also.given.begin(), also.given.end());
    const PlanValues again = read_plan_values(texts, true);
    if (!again.errors.empty()) {
      return error("--also: " + field_error_message(reported_field_error(again.errors)));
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
  if (!k_list.empty()) {
    const std::string problem = read_k_list(k_list, corrected_lot_size(command.raw.N), command.ks);
    if (!problem.empty()) return error(problem);
    command.ks_given = true;
  }
  command.action = OcCommand::Action::kRun;
  return command;
}

OcCommand command_of_values(std::span<const std::string> texts) {
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  PlanValues read = read_plan_values(views, false);
  OcCommand command;
  if (!read.errors.empty()) {
    command = error(field_error_message(reported_field_error(read.errors)));
    command.field_errors = std::move(read.errors);
    return command;
  }
  command.action = OcCommand::Action::kRun;
  command.raw = read.raw;
  command.given = std::move(read.given);
  return command;
}

std::string field_error_text(const FieldError& error) {
  switch (error.kind) {
    case FieldErrorKind::kMissing:
      return "missing";
    case FieldErrorKind::kNotWhole:
      return kestor::quoted(error.given) + " is not a whole number";
    case FieldErrorKind::kOutsideRange:
      return error.given + " is outside " + std::to_string(error.low) + ".." +
             std::to_string(error.high);
    case FieldErrorKind::kAboveClassicLot:
      return error.given + " is above " + std::to_string(error.high) +
             ", the largest lot --classic takes";
    case FieldErrorKind::kNotDecimal:
      return kestor::quoted(error.given) + " is not a decimal number";
  }
  return {};
}

std::string field_error_message(const FieldError& error) {
  const std::string name(field_name(error.field));
  if (error.kind == FieldErrorKind::kMissing) return "missing argument " + name;
  return name + ": " + field_error_text(error);
}

const FieldError& reported_field_error(std::span<const FieldError> errors) {
  for (const FieldError& error : errors) {
    if (error.kind == FieldErrorKind::kMissing) return error;
  }
  return errors.front();
}

std::string_view field_error_kind_name(FieldErrorKind kind) {
  switch (kind) {
    case FieldErrorKind::kMissing:
      return "missing";
    case FieldErrorKind::kNotWhole:
      return "not-whole";
    case FieldErrorKind::kOutsideRange:
      return "outside-range";
    case FieldErrorKind::kAboveClassicLot:
      return "above-classic-lot";
    case FieldErrorKind::kNotDecimal:
      return "not-decimal";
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
  switch (c.rule) {
    case CorrectionRule::kLotAtLeast2:
      why = "a lot holds at least " + count(c.low) + " items";
      break;
    case CorrectionRule::kK1Range:
      why = "K1 is 1 to N - 1 = " + count(c.high);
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
    notes.push_back(correction_note(c, command.given[static_cast<std::size_t>(c.field)]));
  }
  return notes;
}

std::string usage_text() {
  return "Usage: kestor-oc [--design NAME] [--max-n M] [--classic] [--k LIST] [--csv FILE]\n"
         "                 [--svg FILE] [--plan FILE] [--strict] [--compare]\n"
         "                 N K1 K2 ACCEPT REJECT [--also N K1 K2 ACCEPT REJECT]...\n"
         "\n"
         "Designs the item-by-item sequential sampling plan for a lot of N items, testing\n"
         "H(1): k <= K1 against H(2): k >= K2, and evaluates it exactly for the numbers k\n"
         "of nonconforming items in the lot: every k = 0..N up to N = 20000, above that a\n"
         "grid of 1001 values of k holding every k within 50 of K1 and of K2.\n"
         "\n"
         "  N, K1, K2    whole numbers: lot size, low and high nonconformance numbers,\n"
         "               N at most 2147483647\n"
         "  ACCEPT       acceptance probability at K1 (1-alpha), a decimal number\n"
         "  REJECT       rejection probability at K2 (1-beta), a decimal number\n"
         "\n"
         "The values are corrected as kestor's dialogue corrects them; each correction\n"
         "is noted on standard error. The summary goes to standard output; it gives\n"
         "J, the mean of the ASN at K1 and at K2, and a bound that no plan meeting the\n"
         "risks can go below.\n"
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
         "  --k LIST     evaluate only the k of LIST, whole numbers separated by commas\n"
         "  --csv FILE   write one row per k: k,p_accept,p_reject,p_undecided,asn,aoq,ati,\n"
         "               n50,n90,n99,n999,p_more_than_single: the items by which 50,\n"
         "               90, 99 and 99.9 % of lots are decided; P(more items than the\n"
         "               single sampling plan's n)\n"
         "  --svg FILE   write a chart of the plan and its OC, ASN, AOQ and ATI curves\n"
         "  --plan FILE  write the plan: one row n,acceptance,rejection per sample size\n"
         "  --strict     exit with status 3 when the plan falls short of what was asked\n"
         "  --compare    evaluate the other designs, Wald's binomial plan and the exact\n"
         "               single sampling plan for the same lot and risks, in one table\n"
         "  --also N K1 K2 ACCEPT REJECT\n"
         "               draw a further plan's OC, ASN and AOQ curves on the chart\n"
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
         "Exit status: 0 on success, 1 when an output cannot be written,\n"
         "2 on a usage error (also a --max-n too small for any plan of the design),\n"
         "3 with --strict when the plan falls short.\n";
}

}  // namespace kestor
