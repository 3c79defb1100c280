// The command line of kestor-oc:
//   kestor-oc [--design NAME] [--max-n M] [--classic] [--k LIST] [--csv FILE]
//             [--svg FILE] [--plan FILE] [--plan-steps FILE] [--json FILE]
//             [--card FILE] [--record FILE] [--strict] [--compare]
//             [--p1 P --p2 P] [--alpha A --beta B]
//             N K1 K2 ACCEPT REJECT [--also N K1 K2 ACCEPT REJECT]...
//   kestor-oc [--design NAME] [--max-n M] [--classic] [--json FILE]
//             [--p1 P --p2 P] [--alpha A --beta B] [--strict] --batch FILE
// the usage errors of the five values, and the notes on standard error about
// values the corrections changed. Errors and corrections are data; the words
// of each are made here, once, from that data.
//
// The forms of a lot's values: N K1 K2 ACCEPT REJECT; with --p1 and --p2,
// which give K1 and K2 as shares of N, N ACCEPT REJECT; with --alpha and
// --beta, which give the risks, N K1 K2; with all four, N alone. The form
// holds for the lot of the command line and for each lot of --also alike.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corrections.h"
#include "engine/design.h"
#include "text/exact_decimal.h"

namespace kestor {

/// What is wrong with one of the five values.
enum class FieldErrorKind : uint8_t {
  kMissing,          ///< Fewer than five values were given.
  kEmpty,            ///< The value is an empty text.
  kNotWhole,         ///< N, K1 or K2 is not a whole number.
  kOutsideRange,     ///< N, K1 or K2 is beyond the counts of a lot.
  kAboveClassicLot,  ///< N is above 32767 with --classic.
  kNotDecimal,       ///< ACCEPT or REJECT is not a decimal number.
  /// ACCEPT or REJECT outside 0.5..1 where the probabilities are strict
  /// (kestor-oc without --classic, and the page).
  kNotProbability,
  kUnexpected,  ///< A value after the last the form takes; `field` is that last.
};

/// A usage error of one of the five values.
struct FieldError {
  Field field = Field::kN;
  FieldErrorKind kind = FieldErrorKind::kMissing;
  std::string given;  ///< The value as typed; empty when missing.
  /// For kOutsideRange and kAboveClassicLot: the range the value must lie
  /// in, N - 1 and N for the upper ends of K1 and K2 at their largest
  /// (2147483646 and 2147483647, or 32766 and 32767 with --classic), the
  /// lower end of K2 1 above K1's least; else 0..0.
  int64_t low = 0;
  int64_t high = 0;
  /// For kNotProbability: the value the user likely meant ("0.95" for 0.05
  /// or 95), empty where none is likely.
  std::string hint{};
  friend bool operator==(const FieldError&, const FieldError&) = default;
};

/// K1 and K2 worked out from the shares --p1 and --p2 of N: K = p N rounded
/// to the nearest whole number, a half away from zero, exactly on the
/// decimals as typed; K1 at least 0 and K2 at least K1 + 1.
struct CountsOfShares {
  ExactDecimal p1;  ///< As a fraction: 1% is 0.01.
  ExactDecimal p2;
  int32_t N = 0;  ///< The lot size the shares are of (N as corrected).
  int32_t K1 = 0;
  int32_t K2 = 0;
  friend bool operator==(const CountsOfShares&, const CountsOfShares&) = default;
};

/// The five values read from their texts, each on its own: `errors` holds
/// one entry for each value that does not read, in the order of the values,
/// and is empty when all five read into `raw`.
struct PlanValues {
  RawParameters raw;
  /// The five values as typed; a value that an option gives, as the option
  /// gives it (K1 as worked out from --p1, ACCEPT as 1 - --alpha).
  std::array<std::string, 5> given;
  std::vector<FieldError> errors;
  /// Where --p1 and --p2 gave K1 and K2 (and N read).
  std::optional<CountsOfShares> shares{};
};

/// The options that decide the form of a lot's values and how they read:
/// --classic, and the values of --p1, --p2, --alpha and --beta, read.
struct LotForm {
  bool classic = false;
  std::optional<ExactDecimal> p1;  ///< As a fraction; p1 and p2 come together.
  std::optional<ExactDecimal> p2;
  std::optional<ExactDecimal> alpha;  ///< alpha and beta come together.
  std::optional<ExactDecimal> beta;
  bool shares() const { return p1.has_value(); }
  bool risks() const { return alpha.has_value(); }
};

/// The fields a lot's own values give in `form`, in their order: N K1 K2
/// ACCEPT REJECT, N ACCEPT REJECT, N K1 K2 or N.
std::vector<Field> lot_fields(const LotForm& form);

/// The form's values by name, "N K1 K2 ACCEPT REJECT" to "N".
std::string lot_form_text(const LotForm& form);

/// Reads the values of one lot, `tokens` (a value may begin with '-'), in
/// the form `form` asks, as the command line reads them and each on its own:
/// the values the form takes from the tokens, a token missing or left over
/// an error; K1 and K2 from the shares of N, ACCEPT and REJECT as 1 - the
/// risks, where the form gives them. Without --classic, ACCEPT and REJECT
/// must lie in 0.5..1 (kNotProbability, with the likely intent); with it,
/// N, K1 and K2 within kestor's 16-bit counts, the probabilities corrected
/// later as kestor corrects them. The one reading of a lot's values, for the
/// command line, --also and any other source of lots.
PlanValues read_lot_values(std::span<const std::string_view> tokens, const LotForm& form);

/// Reads the values of --p1, --p2, --alpha and --beta (each empty when not
/// given) into `form`: a share is a decimal fraction in 0..1 or a
/// percentage in 0%..100% ("1%"); a risk a decimal in 0..0.5 (0..1 with
/// --classic, whose corrections bring 1 - it into range). Each pair comes
/// together. Returns the usage error, or nothing. REQUIRES: form.classic set.
std::string read_lot_form(std::string_view p1, std::string_view p2, std::string_view alpha,
                          std::string_view beta, LotForm& form);

struct OcCommand {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kError;
  std::string csv_path;         ///< Empty when no CSV file is asked for.
  std::string svg_path;         ///< Empty when no chart is asked for.
  std::string plan_path;        ///< Empty when no plan table is asked for.
  std::string plan_steps_path;  ///< Empty when no table of the plan's steps is asked for.
  std::string card_path;        ///< Empty when no plan card is asked for.
  /// Empty when no JSON is asked for; "-" for standard output, in place of
  /// the summary (of the batch's CSV rows with --batch).
  std::string json_path;
  /// --batch: the file of lots, one a line ("-": standard input); the five
  /// values are then empty.
  std::string batch_path;
  /// --record: the record of an inspection to walk through the plan, "-"
  /// for standard input; empty when none is given.
  std::string record_path;
  bool classic = false;              ///< --classic: kestor's 16-bit search.
  bool ks_given = false;             ///< --k: only the lots of `ks` are evaluated.
  std::vector<int32_t> ks;           ///< For --k: rising, each once, all in 0..N.
  RawParameters raw;                 ///< The five values, before any correction.
  std::array<std::string, 5> given;  ///< The five values as typed.
  /// --classic, --p1, --p2, --alpha and --beta: the form of every lot's
  /// values, the run's and those of --also.
  LotForm form;
  /// Where --p1 and --p2 gave K1 and K2: how, for the summary to say.
  std::optional<CountsOfShares> shares;
  std::string error;  ///< For kError: one line, without the program name.
  /// For kError in the five values: every value's error, `error` the
  /// message of the one reported. Empty for any other error.
  std::vector<FieldError> field_errors;
  /// --design and --max-n: how the plan is found (the optimal design, at
  /// most twice the single plan's items, when neither is given). Not with
  /// --classic, which designs kestor's own plan.
  DesignRequest design;
  bool strict = false;   ///< --strict: a plan that falls short exits with status 3.
  bool compare = false;  ///< --compare: the binomial and single plans beside it.
  /// --also: further plans for the chart, each with its values read in the
  /// same form as the first plan's (their own `also` is empty).
  std::vector<OcCommand> also;
};

/// An option that names a file the run writes, and the member of OcCommand
/// that holds its path. No two of them may name the same file, nor the
/// file the run reads; an output added here is checked with the others.
struct OutputOption {
  std::string_view name;
  std::string OcCommand::*path;
};
inline constexpr OutputOption kOutputOptions[] = {
    {"--csv", &OcCommand::csv_path},   {"--svg", &OcCommand::svg_path},
    {"--plan", &OcCommand::plan_path}, {"--plan-steps", &OcCommand::plan_steps_path},
    {"--card", &OcCommand::card_path}, {"--json", &OcCommand::json_path},
};

/// The path that stands for standard output after --json, and for standard
/// input after --batch.
inline constexpr std::string_view kStandardStream = "-";

/// Names of the five values, in their order on the command line.
inline constexpr std::array<std::string_view, 5> kValueNames = {"N", "K1", "K2", "ACCEPT",
                                                                "REJECT"};

/// The name of a value as the command line and its messages spell it.
inline std::string_view field_name(Field field) {
  return kValueNames[static_cast<std::size_t>(field)];
}

/// The least K1 a command's lots take: 0 for kestor-oc and the page, 1 with
/// --classic, which corrects as kestor does.
inline LeastLowNumber least_low_number(const OcCommand& command) {
  return command.classic ? LeastLowNumber::kOne : LeastLowNumber::kZero;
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
/// and no two output files may share a path. The values of --k, single k
/// or ranges FIRST-LAST, must lie in 0..N of the corrected N. --batch takes
/// no values, --also, --k, --csv, --svg, --plan or --compare.
OcCommand parse_command_line(std::span<const std::string_view> args);

/// The command of a lot's values alone, typed as they are (a value may
/// begin with '-'), read as kestor-oc reads them (strict probabilities,
/// K1 = 0 taken), without options but those of `form`: the values that
/// lot_fields(form) names, in its order, K1 and K2 from the shares and
/// ACCEPT and REJECT from the risks where `form` gives them. kRun, or
/// kError with one FieldError for each value that does not read.
OcCommand command_of_values(std::span<const std::string> texts, const LotForm& form = LotForm{});

/// What is wrong with a value, for the page to show beside its field, where
/// the field names it already: "'12x' is not a whole number"; a sentence of
/// its own where the name reads better in it: "N is empty", "N must be 2 to
/// 2147483647", "K1 must be 0 to N - 1".
std::string field_error_text(const FieldError& error);

/// The usage error of a value as kestor-oc reports it: "N: '12x' is not a
/// whole number", "missing argument N", "N is empty", "N: 3000000000 is
/// outside 2..2147483647".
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
