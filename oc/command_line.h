// The command line of kestor-oc:
//   kestor-oc [--design NAME] [--max-n M] [--classic] [--k LIST] [--csv FILE]
//             [--svg FILE] [--plan FILE] [--card FILE] [--record FILE]
//             [--strict] [--compare]
//             N K1 K2 ACCEPT REJECT [--also N K1 K2 ACCEPT REJECT]...
// the usage errors of the five values, and the notes on standard error about
// values the corrections changed. Errors and corrections are data; the words
// of each are made here, once, from that data.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corrections.h"
#include "engine/design.h"

namespace kestor {

/// What is wrong with one of the five values.
enum class FieldErrorKind : uint8_t {
  kMissing,          ///< Fewer than five values were given.
  kNotWhole,         ///< N, K1 or K2 is not a whole number.
  kOutsideRange,     ///< N, K1 or K2 is outside the range of its counts.
  kAboveClassicLot,  ///< N is above 32767 with --classic.
  kNotDecimal,       ///< ACCEPT or REJECT is not a decimal number.
};

/// A usage error of one of the five values.
struct FieldError {
  Field field = Field::kN;
  FieldErrorKind kind = FieldErrorKind::kMissing;
  std::string given;  ///< The value as typed; empty when missing.
  /// For kOutsideRange and kAboveClassicLot: the range the value must lie
  /// in; else 0..0.
  int64_t low = 0;
  int64_t high = 0;
  friend bool operator==(const FieldError&, const FieldError&) = default;
};

/// The five values read from their texts, each on its own: `errors` holds
/// one entry for each value that does not read, in the order of the values,
/// and is empty when all five read into `raw`.
struct PlanValues {
  RawParameters raw;
  std::array<std::string, 5> given;  ///< The five values as typed.
  std::vector<FieldError> errors;
};

/// Reads the five values as the command line reads them; with `classic`, N,
/// K1 and K2 within kestor's 16-bit counts. Fewer than five texts leave the
/// others missing; texts past the fifth are not read.
PlanValues read_plan_values(std::span<const std::string_view> texts, bool classic);

struct OcCommand {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kError;
  std::string csv_path;   ///< Empty when no CSV file is asked for.
  std::string svg_path;   ///< Empty when no chart is asked for.
  std::string plan_path;  ///< Empty when no plan table is asked for.
  std::string card_path;  ///< Empty when no plan card is asked for.
  /// --record: the record of an inspection to walk through the plan, "-"
  /// for standard input; empty when none is given.
  std::string record_path;
  bool classic = false;              ///< --classic: kestor's 16-bit search.
  bool ks_given = false;             ///< --k: only the lots of `ks` are evaluated.
  std::vector<int32_t> ks;           ///< For --k: rising, each once, all in 0..N.
  RawParameters raw;                 ///< The five values, before any correction.
  std::array<std::string, 5> given;  ///< The five values as typed.
  std::string error;                 ///< For kError: one line, without the program name.
  /// For kError in the five values: every value's error, `error` the
  /// message of the one reported. Empty for any other error.
  std::vector<FieldError> field_errors;
  /// --design and --max-n: how the plan is found (the optimal design, at
  /// most twice the single plan's items, when neither is given). Not with
  /// --classic, which designs kestor's own plan.
  DesignRequest design;
  bool strict = false;   ///< --strict: a plan that falls short exits with status 3.
  bool compare = false;  ///< --compare: the binomial and single plans beside it.
  /// --also: further plans for the chart, each with its five values parsed
  /// as the first plan's are (their own `also` is empty).
  std::vector<OcCommand> also;
};

/// Names of the five values, in their order on the command line.
inline constexpr std::array<std::string_view, 5> kValueNames = {"N", "K1", "K2", "ACCEPT",
                                                                "REJECT"};

/// The name of a value as the command line and its messages spell it.
inline std::string_view field_name(Field field) {
  return kValueNames[static_cast<std::size_t>(field)];
}

/// Reads the value of --design into `kind`; returns what is wrong, without
/// the option's name ("'x' is not a design: ..."), or nothing.
std::string read_design_name(std::string_view text, DesignKind& kind);

/// Reads the value of --max-n (a whole number from 2 to 2147483647, none or
/// single) into `max_n`; returns what is wrong, without the option's name,
/// or nothing.
std::string read_max_n(std::string_view text, MaxN& max_n);

/// Parses the arguments after the program name. N, K1 and K2 must be whole
/// numbers in -2147483648..2147483647 (-32768..32767 with --classic, whose
/// N is at most 32767), ACCEPT and REJECT decimal numbers, each the whole
/// argument. An argument that begins with '-' and a digit or a point is a
/// number, not an option; "--" ends the options. Each option may be given
/// once, each needs its value (an argument that begins with "--" is none),
/// and no two output files may share a path. The values of --k must lie in
/// 0..N of the corrected N.
OcCommand parse_command_line(std::span<const std::string_view> args);

/// The command of the five values alone, typed as they are (a value may
/// begin with '-'): kRun, or kError with one FieldError for each value that
/// does not read.
OcCommand command_of_values(std::span<const std::string> texts);

/// What is wrong with a value, without its name: "'12x' is not a whole number".
std::string field_error_text(const FieldError& error);

/// The usage error of a value as kestor-oc reports it: "N: '12x' is not a
/// whole number", "missing argument N".
std::string field_error_message(const FieldError& error);

/// The error kestor-oc reports of several: a value missing before any other.
/// REQUIRES: `errors` is not empty.
const FieldError& reported_field_error(std::span<const FieldError> errors);

/// A short name of each kind and rule for data read elsewhere: "not-whole",
/// "K1-range".
std::string_view field_error_kind_name(FieldErrorKind kind);
std::string_view correction_rule_name(CorrectionRule rule);

/// A correction without the value's name and the value given: "corrected to
/// 1: K1 is 1 to N - 1 = 99".
std::string correction_text(const Correction& correction);

/// A correction's note: "K1 0 corrected to 1: K1 is 1 to N - 1 = 99", with
/// the value as given typed.
std::string correction_note(const Correction& correction, std::string_view given);

/// One note for each value that the corrections changed, in the order of the
/// values: its name, the value given, the value used and why.
std::vector<std::string> correction_notes(const OcCommand& command,
                                          const CorrectedParameters& corrected);

/// The text of --help.
std::string usage_text();

/// The shortest decimal form that reads back as the same double.
std::string shortest_double(double value);

}  // namespace kestor
