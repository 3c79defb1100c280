// Argument parsing and correction notes.
#include "oc/command_line.h"

#include <charconv>
#include <cstdint>

#include "text/number_reader.h"

namespace kestor {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// [+-]digits, the whole text.
bool parse_whole(std::string_view text, long& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    // Saturates well outside the 16-bit range; the caller rejects it there.
    if (magnitude < 1000000) magnitude = magnitude * 10 + (text[i] - '0');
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

}  // namespace

std::string shortest_double(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

OcCommand parse_command_line(std::span<const std::string_view> args) {
  OcCommand command;
  std::vector<std::string_view> values;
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
    if (arg == "--strict" || arg == "--compare") {
      (arg == "--strict" ? command.strict : command.compare) = true;
      continue;
    }
    if (arg == "--also") {
      // The five values that follow are a plan of their own, read as the
      // first plan's values are, negative numbers included.
      if (args.size() - i - 1 < kValueNames.size()) {
        return error("option --also needs five values: N K1 K2 ACCEPT REJECT");
      }
      std::vector<std::string_view> plan = {"--"};
      plan.insert(plan.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  args.begin() + static_cast<std::ptrdiff_t>(i + 1 + kValueNames.size()));
      i += kValueNames.size();
      OcCommand also = parse_command_line(plan);
      if (also.action != OcCommand::Action::kRun) return error("--also: " + also.error);
      command.also.push_back(std::move(also));
      continue;
    }
    bool matched = false;
    for (const auto& [name, path] :
         {std::pair<std::string_view, std::string*>{"--csv", &command.csv_path},
          {"--svg", &command.svg_path}}) {
      if (arg == name) {
        if (i + 1 == args.size() || args[i + 1].empty()) {
          return error("option " + std::string(name) + " needs a file name");
        }
        *path = std::string(args[++i]);
        matched = true;
      } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                 arg[name.size()] == '=') {
        if (arg.size() == name.size() + 1) {
          return error("option " + std::string(name) + " needs a file name");
        }
        *path = std::string(arg.substr(name.size() + 1));
        matched = true;
      }
    }
    if (!matched) return error("unknown option " + quoted(arg));
  }

  if (values.size() > kValueNames.size()) {
    return error("unexpected argument " + quoted(values[kValueNames.size()]) + " after REJECT");
  }
  if (values.size() < kValueNames.size()) {
    return error("missing argument " + std::string(kValueNames[values.size()]));
  }
  int32_t* const whole[] = {&command.raw.N, &command.raw.K1, &command.raw.K2};
  for (std::size_t i = 0; i < 3; ++i) {
    long value = 0;
    const std::string name(kValueNames[i]);
    if (!parse_whole(values[i], value)) {
      return error(name + ": " + quoted(values[i]) + " is not a whole number");
    }
    if (value < INT16_MIN || value > INT16_MAX) {
      return error(name + ": " + std::string(values[i]) + " is outside -32768..32767");
    }
    *whole[i] = static_cast<int32_t>(value);
  }
  double* const decimal[] = {&command.raw.one_minus_alpha, &command.raw.one_minus_beta};
  for (std::size_t i = 3; i < 5; ++i) {
    if (!parse_decimal(values[i], *decimal[i - 3])) {
      return error(std::string(kValueNames[i]) + ": " + quoted(values[i]) +
                   " is not a decimal number");
    }
  }
  for (std::size_t i = 0; i < 5; ++i) command.given[i] = std::string(values[i]);
  command.action = OcCommand::Action::kRun;
  return command;
}

std::vector<std::string> correction_notes(const OcCommand& command,
                                          const CorrectedParameters& corrected) {
  const RawParameters& raw = command.raw;
  const LotParameters& p = corrected.params;
  std::vector<std::string> notes;
  auto note = [&](int index, const std::string& used, const std::string& why) {
    notes.push_back(std::string(kValueNames[static_cast<std::size_t>(index)]) + " " +
                    command.given[static_cast<std::size_t>(index)] + " corrected to " + used +
                    ": " + why);
  };
  if (raw.N != p.N) note(0, std::to_string(p.N), "a lot holds at least 2 items");
  if (raw.K1 != p.K1) {
    note(1, std::to_string(p.K1), "K1 is 1 to N - 1 = " + std::to_string(p.N - 1));
  }
  if (raw.K2 != p.K2) {
    note(2, std::to_string(p.K2),
         "K2 is K1 + 1 = " + std::to_string(p.K1 + 1) + " to N = " + std::to_string(p.N));
  }
  if (raw.one_minus_alpha != p.one_minus_alpha) {
    note(3, shortest_double(p.one_minus_alpha),
         corrected.acceptance_warning
             ? "WARNING: the acceptance level is usually chosen to be large"
             : "a probability is at most 1");
  }
  if (raw.one_minus_beta != p.one_minus_beta) {
    std::string why;
    if (corrected.rejection_warning) {
      why = "WARNING: the rejection level is usually chosen to be large";
    } else if (raw.one_minus_beta > 1.0) {
      why = "a probability is at most 1";
    } else {
      why = "the rejection probability is at least alpha = " + shortest_double(p.alpha);
    }
    note(4, shortest_double(p.one_minus_beta), why);
  }
  return notes;
}

std::string usage_text() {
  return "Usage: kestor-oc [--csv FILE] [--svg FILE] [--strict] [--compare]\n"
         "                 N K1 K2 ACCEPT REJECT [--also N K1 K2 ACCEPT REJECT]...\n"
         "\n"
         "Designs the item-by-item sequential sampling plan that kestor designs for a lot\n"
         "of N items, testing H(1): k <= K1 against H(2): k >= K2, and evaluates it\n"
         "exactly for every number k = 0..N of nonconforming items in the lot.\n"
         "\n"
         "  N, K1, K2    whole numbers: lot size, low and high nonconformance numbers\n"
         "  ACCEPT       acceptance probability at K1 (1-alpha), a decimal number\n"
         "  REJECT       rejection probability at K2 (1-beta), a decimal number\n"
         "\n"
         "The values are corrected as kestor's dialogue corrects them; each correction\n"
         "is noted on standard error. The summary goes to standard output.\n"
         "\n"
         "Options:\n"
         "  --csv FILE   write one row per k: k,p_accept,p_reject,p_undecided,asn,aoq,ati\n"
         "  --svg FILE   write a chart of the plan and its OC, ASN, AOQ and ATI curves\n"
         "  --strict     exit with status 3 when the plan falls short of what was asked\n"
         "  --compare    evaluate Wald's binomial plan and the exact single sampling plan\n"
         "               for the same lot and risks, and print one table of all three\n"
         "  --also N K1 K2 ACCEPT REJECT\n"
         "               draw a further plan's OC, ASN and AOQ curves on the chart\n"
         "  --help       show this text and exit\n"
         "  --version    show the version and exit\n"
         "\n"
         "The summary ends with the verdict: every way the plan falls short of the\n"
         "nominal risks (by how much), never rejects or never accepts a lot, leaves\n"
         "lots undecided or judges nothing; or that it meets both risks.\n"
         "\n"
         "Exit status: 0 on success, 1 when an output file cannot be written,\n"
         "2 on a usage error, 3 with --strict when the plan falls short.\n";
}

}  // namespace kestor
