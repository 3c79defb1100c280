// Lots from a file.
#include "oc/batch.h"

#include <new>
#include <string>
#include <vector>

#include "oc/oc_summary.h"
#include "oc/run_json.h"
#include "oc/verdict_text.h"
#include "text/double_chars.h"
#include "text/format.h"

namespace kestor {

namespace {

/// The words of a line, up to a '#' that begins a comment.
std::vector<std::string_view> tokens_of(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> tokens;
  constexpr std::string_view kBlanks = " \t\r\v\f";
  std::size_t start = line.find_first_not_of(kBlanks);
  while (start != std::string_view::npos) {
    const std::size_t end = line.find_first_of(kBlanks, start);
    tokens.push_back(line.substr(start, end - start));
    start = end == std::string_view::npos ? end : line.find_first_not_of(kBlanks, end);
  }
  return tokens;
}

/// A CSV field: quoted where it holds a comma, a quote or a line end.
std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string shortest(double value) {
  char buffer[kDoubleCharsCapacity];
  return std::string(buffer, shortest_chars(buffer, value));
}

/// Tells each correction of a lot, after the input's name and line number.
class BatchObserver : public RunObserver {
 public:
  BatchObserver(const OcCommand& lot, std::string prefix, const BatchSinks& sinks)
      : lot_(lot), prefix_(std::move(prefix)), sinks_(sinks) {}
  void corrected(std::size_t, const CorrectedParameters& corrected) override {
    for (const std::string& note : correction_notes(lot_, corrected)) {
      if (sinks_.note) sinks_.note(prefix_ + note + "\n");
    }
  }

 private:
  const OcCommand& lot_;
  std::string prefix_;
  const BatchSinks& sinks_;
};

}  // namespace

std::string read_batch_values(std::span<const std::string_view> tokens, const OcCommand& command,
                              PlanValues& values) {
  // The one place a batch line's values are read: as the command line
  // reads a lot's.
  values = read_lot_values(tokens, command.form);
  if (!values.errors.empty()) return field_error_message(reported_field_error(values.errors));
  return {};
}

std::string batch_csv_row(int64_t line, const OcRun& run) {
  const LotRun& lot = run.lot;
  const LotParameters& p = lot.params();
  std::string row = formatted("%d,%d,%d,%d,", {line, p.N, p.K1, p.K2});
  row += shortest(p.one_minus_alpha) + "," + shortest(p.one_minus_beta) + ",";
  row += std::string(design_end_name(lot.design.end)) + ",";
  if (lot.design.end == DesignEnd::kInfeasible) return row + ",,,,,,,,,,,,,no plan,\n";
  const OcSummary& s = lot.evaluation.summary;
  for (const double figure : {s.mean_asn(), s.asn_k1, s.asn_k2, s.max_asn, s.actual_alpha,
                              s.actual_beta, s.aoql, s.ati_k1}) {
    row += shortest(figure) + ",";
  }
  row += std::to_string(lot.design.plan.last_sample_size()) + ",";
  // The items inspected, as --compare gives them; empty where a level is
  // not reached within the plan.
  for (const int32_t n : {s.within_k1[kLevel99], s.within_k2[kLevel99], s.max_within_99}) {
    if (n != kNotReached) row += std::to_string(n);
    row += ",";
  }
  row += shortest(s.beyond_k1) + ",";
  row += verdict_word(lot.evaluation.verdict) + ",";
  std::string notes;
  for (const std::string& note : verdict_notes(p, lot.evaluation.verdict)) {
    notes += (notes.empty() ? "" : "; ") + note;
  }
  return row + csv_field(notes) + "\n";
}

BatchOutcome run_batch(const OcCommand& command, std::istream& input, std::string_view name,
                       const BatchSinks& sinks) {
  BatchOutcome outcome;
  bool header = false;
  std::string text;
  for (int64_t number = 1; std::getline(input, text); ++number) {
    const std::vector<std::string_view> tokens = tokens_of(text);
    if (tokens.empty()) continue;
    ++outcome.lots;
    const std::string prefix = formatted("kestor-oc: %s:%d: ", {name, number});
    auto note = [&](const std::string& line) {
      if (sinks.note) sinks.note(prefix + line + "\n");
    };
    PlanValues values;
    if (const std::string problem = read_batch_values(tokens, command, values); !problem.empty()) {
      note(problem);
      ++outcome.failed_lines;
      continue;
    }
    OcCommand lot = command;
    lot.batch_path.clear();
    lot.json_path.clear();
    lot.raw = values.raw;
    lot.given = values.given;
    lot.shares = values.shares;
    BatchObserver observer(lot, prefix, sinks);
    OcRun run;
    try {
      run = run_oc(lot, observer, {.threads = 0, .design_also = false});
    } catch (const std::bad_alloc&) {
      note(formatted("not enough memory for the plan of N = %d, K1 = %d, K2 = %d on this machine",
                     {lot.raw.N, lot.raw.K1, lot.raw.K2}));
      ++outcome.memory_lots;
      continue;
    }
    if (run.lot.design.end == DesignEnd::kInfeasible) {
      note(infeasible_text(run.lot));
      ++outcome.short_lots;
    } else if (!run.lot.evaluation.verdict.meets()) {
      ++outcome.short_lots;
    }
    if (sinks.csv) {
      if (!header) sinks.csv(std::string(kBatchCsvHeader) + "\n");
      header = true;
      sinks.csv(batch_csv_row(number, run));
    }
    if (sinks.json) {
      sinks.json(run_json(
          lot, run, {.layout = JsonWriter::Layout::kOneLine, .points = false, .line = number}));
    }
  }
  return outcome;
}

}  // namespace kestor
