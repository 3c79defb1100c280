// kestor-oc: designs the plan of a lot of any size and evaluates it exactly
// for the numbers of nonconforming items in the lot.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oc/also_table.h"
#include "oc/batch.h"
#include "oc/chart/chart.h"
#include "oc/command_line.h"
#include "oc/comparison.h"
#include "oc/k_table.h"
#include "oc/oc_csv.h"
#include "oc/oc_summary.h"
#include "oc/output_file.h"
#include "oc/plan_card.h"
#include "oc/plan_csv.h"
#include "oc/plan_steps_csv.h"
#include "oc/progress_bar.h"
#include "oc/record.h"
#include "oc/run.h"
#include "oc/run_json.h"
#include "oc/verdict_text.h"
#include "text/format.h"

namespace {

/// Flushes standard output. Returns 0 when everything printed reached it,
/// else notes why on standard error and returns 1.
int check_standard_output(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error_number = errno;
    std::fputs(kestor::formatted("kestor-oc: cannot write standard output: %s\n",
                                 {std::strerror(error_number)})
                   .c_str(),
               stderr);
    return 1;
  }
  return status;
}

/// The note on standard error for a lot whose plan the memory did not hold.
std::string out_of_memory_note(const kestor::RawParameters& lot, const char* prefix) {
  return kestor::formatted(
      "kestor-oc: %snot enough memory for the plan of N = %d, K1 = %d, K2 = %d on this machine\n",
      {prefix, lot.N, lot.K1, lot.K2});
}

/// Writes one output file whole, its content handed over by `write`; on
/// failure notes it on standard error. An ending signal meanwhile stops the
/// write and ends the process by the signal once the file's temporary file
/// is removed; at any other time the signal ends it at once, as there is
/// nothing to remove.
bool write_file(const std::string& path, const std::function<bool(kestor::OutputFile&)>& write) {
  kestor::EndingSignals signals;
  std::string error;
  {
    kestor::OutputFile file(path);
    if (!file.note().empty()) {
      std::fputs(kestor::formatted("kestor-oc: %s\n", {file.note().c_str()}).c_str(), stderr);
    }
    if (file.error().empty() && write(file)) file.commit();
    error = file.error();
  }
  signals.end_if_recorded();
  if (!error.empty()) {
    std::fputs(kestor::formatted("kestor-oc: %s\n", {error.c_str()}).c_str(), stderr);
  }
  return error.empty();
}

/// Tells on standard error what the run does: each correction, a capacity
/// that ran out, and a progress bar on a terminal while a design or the
/// evaluation takes long.
class TerminalObserver : public kestor::RunObserver {
 public:
  explicit TerminalObserver(const kestor::OcCommand& command) : command_(command) {}

  void corrected(std::size_t lot, const kestor::CorrectedParameters& corrected) override {
    const kestor::OcCommand& given = lot == 0 ? command_ : command_.also[lot - 1];
    for (const std::string& note : kestor::correction_notes(given, corrected)) {
      std::fprintf(stderr, "kestor-oc: %s%s\n", lot == 0 ? "" : "--also: ", note.c_str());
    }
  }
  void design_started(std::size_t, const kestor::LotParameters& params) override {
    lot_size_ = params.N;
    bar_.emplace(stderr, terminal_);
  }
  void design_progress(double done, int32_t n) override {
    if (!bar_->due()) return;
    bar_->update("design", done,
                 n > 0 ? kestor::formatted("sample size %d of at most %d", {n, lot_size_})
                       : kestor::formatted("%.0f%% done", {100.0 * done}));
  }
  void designed(std::size_t lot, const kestor::PlanDesign& design) override {
    bar_.reset();
    if (lot == 0 && design.end == kestor::DesignEnd::kExhausted) {
      std::fputs(kestor::exhausted_note(design).c_str(), stderr);
    }
    // The evaluation that follows has a bar of its own.
    if (lot == 0) bar_.emplace(stderr, terminal_);
  }
  void evaluation_progress(std::size_t done, std::size_t total) override {
    if (!bar_->due()) return;
    bar_->update("evaluation", static_cast<double>(done) / static_cast<double>(total),
                 kestor::formatted("%d of %d values of k",
                                   {static_cast<int64_t>(done), static_cast<int64_t>(total)}));
  }
  void evaluated(const kestor::LotRun&) override { bar_.reset(); }

 private:
  const kestor::OcCommand& command_;
  const bool terminal_ = ::isatty(STDERR_FILENO) == 1;
  std::optional<kestor::ProgressBar> bar_;
  int32_t lot_size_ = 0;
};

/// kestor-oc --batch: a row for each lot of the file, CSV on standard
/// output or JSON lines where --json says; the notes of each line on
/// standard error as they come.
int batch_main(const kestor::OcCommand& command) {
  using namespace kestor;
  const bool from_standard_input = command.batch_path == kStandardStream;
  std::ifstream file;
  if (!from_standard_input) {
    file.open(command.batch_path);
    if (!file) {
      const int error_number = errno;
      std::fprintf(stderr,
                   "kestor-oc: cannot read %s: %s\nTry 'kestor-oc --help' for more information.\n",
                   command.batch_path.c_str(), std::strerror(error_number));
      return 2;
    }
  }
  std::istream& input = from_standard_input ? std::cin : file;
  std::string json;
  BatchSinks sinks;
  const auto print = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  if (command.json_path == kStandardStream) {
    sinks.json = print;
  } else {
    sinks.csv = print;
    if (!command.json_path.empty()) sinks.json = [&](std::string_view line) { json += line; };
  }
  sinks.note = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
  const BatchOutcome outcome = run_batch(
      command, input, from_standard_input ? "(standard input)" : command.batch_path, sinks);
  int status = 0;
  if (input.bad()) {
    std::fprintf(stderr, "kestor-oc: cannot read %s to its end\n",
                 from_standard_input ? "the standard input" : command.batch_path.c_str());
    status = 1;
  }
  if (!command.json_path.empty() && command.json_path != kStandardStream &&
      !write_file(command.json_path, [&](OutputFile& out) { return out.write(json); })) {
    status = 1;
  }
  return check_standard_output(status != 0 ? status : outcome.status(command.strict));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestor;
  // Past a file-size limit a write fails with EFBIG, and the partial file is
  // removed, instead of the process being killed with it in place.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const OcCommand command = parse_command_line(args);
  switch (command.action) {
    case OcCommand::Action::kHelp:
      std::fputs(usage_text().c_str(), stdout);
      return check_standard_output(0);
    case OcCommand::Action::kVersion:
      std::printf("kestor-oc %s\n", KESTOR_OC_VERSION);
      return check_standard_output(0);
    case OcCommand::Action::kError:
      // What is wrong, then where to look, as Unix tools say it.
      std::fprintf(stderr, "kestor-oc: %s\nTry 'kestor-oc --help' for more information.\n",
                   command.error.c_str());
      return 2;
    case OcCommand::Action::kRun:
      break;
  }

  if (!command.batch_path.empty()) return batch_main(command);

  TerminalObserver observer(command);
  OcRun run;
  try {
    run = run_oc(command, observer, {.threads = 0, .design_also = true});
  } catch (const std::bad_alloc&) {
    std::fputs(out_of_memory_note(command.raw, "").c_str(), stderr);
    return 1;
  }
  // A largest sample size too small for any plan of the design is a usage
  // error that names the least one that works.
  auto infeasible = [&](const LotRun& lot, const char* prefix) {
    if (lot.design.end != DesignEnd::kInfeasible) return false;
    std::fprintf(stderr, "kestor-oc: %s%s\nTry 'kestor-oc --help' for more information.\n", prefix,
                 infeasible_text(lot).c_str());
    return true;
  };
  if (infeasible(run.lot, "")) return 2;
  for (const LotRun& other : run.also) {
    if (infeasible(other, "--also: ")) return 2;
  }
  const LotParameters& params = run.lot.params();
  const Evaluation& evaluation = run.lot.evaluation;
  const bool recording = !command.record_path.empty();
  if (command.json_path == kStandardStream) {
    std::fputs(run_json(command, run).c_str(), stdout);
  } else if (!recording) {
    std::fputs(summary_text(run.lot, command.design.max_n.kind).c_str(), stdout);
    if (command.ks_given) std::fputs(("\n" + k_table_text(command, run)).c_str(), stdout);
    std::fputs(("\n" + verdict_text(params, evaluation.verdict)).c_str(), stdout);
    if (run.comparison) {
      std::fputs(("\n" + comparison_text(params, *run.comparison)).c_str(), stdout);
    }
    if (!run.also.empty()) std::fputs(("\n" + also_text(run)).c_str(), stdout);
  }
  std::fflush(stdout);

  int status = command.strict && !evaluation.verdict.meets() ? 3 : 0;
  // What the memory did not hold is said, and the run ends with status 1,
  // after everything that could be made.
  if (run.comparison_out_of_memory) {
    std::fputs("kestor-oc: not enough memory for the comparison plans of --compare\n", stderr);
    status = 1;
  }
  for (std::size_t i = 0; i < run.also.size(); ++i) {
    if (!run.also[i].out_of_memory) continue;
    std::fputs(out_of_memory_note(command.also[i].raw, "--also: ").c_str(), stderr);
    status = 1;
  }
  // Each output whole or not at all; one the memory cannot hold is said and
  // the others are still made.
  auto make = [&](const std::string& path, const std::function<bool(OutputFile&)>& write) {
    try {
      if (!write_file(path, write)) status = 1;
    } catch (const std::bad_alloc&) {
      std::fputs(formatted("kestor-oc: not enough memory to make %s\n", {path.c_str()}).c_str(),
                 stderr);
      status = 1;
    }
  };
  if (!command.csv_path.empty()) {
    make(command.csv_path,
         [&](OutputFile& file) { return file.write(oc_csv(asked_points(run), params.N)); });
  }
  if (!command.svg_path.empty()) {
    make(command.svg_path, [&](OutputFile& file) { return file.write(oc_chart(run).svg); });
  }
  if (!command.plan_path.empty()) {
    make(command.plan_path, [&](OutputFile& file) {
      return write_plan_csv(run.lot.design.plan,
                            [&](std::string_view piece) { return file.write(piece); });
    });
  }
  if (!command.plan_steps_path.empty()) {
    make(command.plan_steps_path,
         [&](OutputFile& file) { return file.write(plan_steps_csv(run.lot.design.plan)); });
  }
  if (!command.json_path.empty() && command.json_path != kStandardStream) {
    make(command.json_path, [&](OutputFile& file) { return file.write(run_json(command, run)); });
  }
  if (!command.card_path.empty()) {
    make(command.card_path, [&](OutputFile& file) {
      const PlanCard card = plan_card(run.lot, command.design.max_n.kind);
      return file.write(command.card_path.ends_with(".txt") ? plan_card_text(card)
                                                            : plan_card_html(card));
    });
  }
  if (recording) {
    // The files are made first: the record may wait on an inspector's typing.
    const RecordRun record =
        print_record(command.record_path, params, run.lot.design.plan, evaluation, stdout, stderr);
    if (status == 0) status = record.status;
  }
  return check_standard_output(status);
}
