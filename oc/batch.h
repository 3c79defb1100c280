// kestor-oc --batch: a catalogue of lots designed in one run. Each line of
// the input holds one lot, its values in the forms the command line takes;
// blank lines and comments from '#' to the line's end are skipped. Each lot
// is designed, evaluated and judged as a run of its own with the options
// given, and becomes one row: CSV, a header first, or the JSON object of
// its run on one line. A line that does not read is told with its number,
// and the lines after it go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "oc/command_line.h"
#include "oc/run.h"

namespace kestor {

/// The header of the CSV rows, without its line end.
inline constexpr std::string_view kBatchCsvHeader =
    "line,N,K1,K2,one_minus_alpha,one_minus_beta,end,j,asn_k1,asn_k2,largest_asn,actual_alpha,"
    "actual_beta,aoql,ati_k1,most_n,n99_k1,n99_k2,largest_n99,p_more_than_single_k1,verdict,"
    "shortfalls";

/// What the lots of a batch came to.
struct BatchOutcome {
  std::size_t lots = 0;          ///< Lines that held a lot, read or not.
  std::size_t failed_lines = 0;  ///< Lines that did not read.
  /// Lots whose plan falls short of what was asked, or whose design found
  /// no plan.
  std::size_t short_lots = 0;
  std::size_t memory_lots = 0;  ///< Lots the memory did not hold.

  /// The exit status the lots give: 1 when the memory did not hold one, else
  /// 5 when a line did not read, else 3 with `strict` when a lot fell short,
  /// else 0.
  int status(bool strict) const {
    if (memory_lots > 0) return 1;
    if (failed_lines > 0) return 5;
    return strict && short_lots > 0 ? 3 : 0;
  }
};

/// Where a batch's text goes: each row and each note whole, with its line
/// end. `csv` gets the header before the first row; either may be empty.
struct BatchSinks {
  std::function<void(std::string_view)> csv;
  std::function<void(std::string_view)> json;
  /// A line for standard error, the program's name and the input's name
  /// and line number at its start.
  std::function<void(std::string_view)> note;
};

/// Reads the values of one lot of a batch into `values`, `tokens` the
/// blank-separated words of its line, as the command line reads a lot's
/// values under `command`. Returns what is wrong ("K2: 'x' is not a whole
/// number"), or nothing.
std::string read_batch_values(std::span<const std::string_view> tokens, const OcCommand& command,
                              PlanValues& values);

/// The CSV row of a lot of line `line`, with its line end.
std::string batch_csv_row(int64_t line, const OcRun& run);

/// Reads `input` to its end, `name` its name in the notes, and runs each lot
/// under `command` (its --design, --max-n, --classic), sending the rows and
/// notes to `sinks`. REQUIRES: command.batch_path is not empty.
BatchOutcome run_batch(const OcCommand& command, std::istream& input, std::string_view name,
                       const BatchSinks& sinks);

}  // namespace kestor
