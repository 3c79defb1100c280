// The command line of kestor-oc:
//   kestor-oc [--classic] [--k LIST] [--csv FILE] [--svg FILE] [--plan FILE]
//             [--strict] [--compare] N K1 K2 ACCEPT REJECT
//             [--also N K1 K2 ACCEPT REJECT]...
// and the notes on standard error about values the corrections changed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corrections.h"

namespace kestor {

struct OcCommand {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kError;
  std::string csv_path;              ///< Empty when no CSV file is asked for.
  std::string svg_path;              ///< Empty when no chart is asked for.
  std::string plan_path;             ///< Empty when no plan table is asked for.
  bool classic = false;              ///< --classic: kestor's 16-bit search.
  bool ks_given = false;             ///< --k: only the lots of `ks` are evaluated.
  std::vector<int32_t> ks;           ///< For --k: rising, each once, all in 0..N.
  RawParameters raw;                 ///< The five values, before any correction.
  std::array<std::string, 5> given;  ///< The five values as typed.
  std::string error;                 ///< For kError: one line, without the program name.
  bool strict = false;               ///< --strict: a plan that falls short exits with status 3.
  bool compare = false;              ///< --compare: the binomial and single plans beside it.
  /// --also: further plans for the chart, each with its five values parsed
  /// as the first plan's are (their own `also` is empty).
  std::vector<OcCommand> also;
};

/// Names of the five values, in their order on the command line.
inline constexpr std::array<std::string_view, 5> kValueNames = {"N", "K1", "K2", "ACCEPT",
                                                                "REJECT"};

/// Parses the arguments after the program name. N, K1 and K2 must be whole
/// numbers in -2147483648..2147483647 (-32768..32767 with --classic, whose
/// N is at most 32767), ACCEPT and REJECT decimal numbers, each the whole
/// argument. An argument that begins with '-' and a digit or a point is a
/// number, not an option; "--" ends the options. Each option may be given
/// once, each needs its value (an argument that begins with "--" is none),
/// and no two output files may share a path. The values of --k must lie in
/// 0..N of the corrected N.
OcCommand parse_command_line(std::span<const std::string_view> args);

/// One line for each value that the corrections changed, in the order of the
/// values: its name, the value given, the value used and why.
std::vector<std::string> correction_notes(const OcCommand& command,
                                          const CorrectedParameters& corrected);

/// The text of --help.
std::string usage_text();

/// The shortest decimal form that reads back as the same double.
std::string shortest_double(double value);

}  // namespace kestor
