// kestor-oc: designs the plan of a lot of any size and evaluates it exactly
// for the numbers of nonconforming items in the lot.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/exact_search.h"
#include "engine/oc_curve.h"
#include "engine/verdict.h"
#include "oc/chart/chart.h"
#include "oc/command_line.h"
#include "oc/comparison.h"
#include "oc/k_grid.h"
#include "oc/oc_csv.h"
#include "oc/oc_summary.h"
#include "oc/output_file.h"
#include "oc/plan_csv.h"
#include "oc/progress_bar.h"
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

/// Writes one output file whole; on failure notes it on standard error.
bool write_file(const std::string& path, std::string_view content) {
  const std::string error = kestor::write_output(path, content);
  if (!error.empty())
    std::fputs(kestor::formatted("kestor-oc: %s\n", {error.c_str()}).c_str(), stderr);
  return error.empty();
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

  const CorrectedParameters corrected = corrected_parameters(command.raw);
  for (const std::string& note : correction_notes(command, corrected)) {
    std::fprintf(stderr, "kestor-oc: %s\n", note.c_str());
  }
  const LotParameters& params = corrected.params;
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  // The one search that designs every plan of the run, --also plans included.
  auto design_plan = [&](const LotParameters& lot) {
    if (command.classic) return design_classic_plan(classic_parameters(lot));
    ProgressBar bar(stderr, terminal);
    return design_exact_plan(lot, [&](int32_t n) {
      if (!bar.due()) return;
      bar.update(
          "design", static_cast<double>(n) / lot.N,
          formatted("sample size %d of at most %d", {FormatArg::wide(n), FormatArg::wide(lot.N)}));
    });
  };
  const PlanDesign design = design_plan(params);
  if (design.end == DesignEnd::kExhausted) {
    const int last = design.plan.last_sample_size();
    std::fprintf(stderr, "kestor-oc: the plan search ran out of capacity at sample size %d: %s; ",
                 design.abort_sample_size, exhausted_capacity(design).c_str());
    if (last == 0) {
      std::fprintf(stderr, "no sample size was judged\n");
    } else {
      std::fprintf(stderr, "evaluating sample sizes 2 to %d\n", last);
    }
  }

  // The lots asked for with --k, and K1 and K2, which the summary reads;
  // else every k or the grid.
  std::vector<int32_t> lots = command.ks;
  if (command.ks_given) {
    lots.push_back(params.K1);
    lots.push_back(params.K2);
    std::sort(lots.begin(), lots.end());
    lots.erase(std::unique(lots.begin(), lots.end()), lots.end());
  } else {
    lots = evaluation_lots(params);
  }
  std::vector<OcPoint> points;
  {
    ProgressBar bar(stderr, terminal);
    points = evaluate_oc(design.plan, lots, 0, [&](std::size_t done, std::size_t total) {
      if (!bar.due()) return;
      bar.update("evaluation", static_cast<double>(done) / static_cast<double>(total),
                 formatted("%d of %d values of k", {FormatArg::wide(static_cast<int64_t>(done)),
                                                    FormatArg::wide(static_cast<int64_t>(total))}));
    });
  }
  const OcSummary summary = summarize_oc(params, points);
  const RiskVerdict verdict = judge_risks(params, design.plan, points, lots);
  std::fputs(summary_text(params, design, summary).c_str(), stdout);
  std::fputs(("\n" + verdict_text(params, verdict)).c_str(), stdout);

  // Further curves on the chart: the comparison plans, then the --also plans.
  std::vector<ChartOverlay> overlays;
  if (command.compare) {
    Comparison comparison = compare_plans(params, points, design.plan.last_sample_size());
    std::fputs(("\n" + comparison_text(params, comparison)).c_str(), stdout);
    for (std::size_t i = 1; i < comparison.plans.size(); ++i) {
      ComparedPlan& plan = comparison.plans[i];
      if (plan.defined) overlays.push_back({plan.name, params.N, std::move(plan.points)});
    }
  }
  for (const OcCommand& also : command.also) {
    const CorrectedParameters other = corrected_parameters(also.raw);
    for (const std::string& note : correction_notes(also, other)) {
      std::fprintf(stderr, "kestor-oc: --also: %s\n", note.c_str());
    }
    // Only the chart shows them.
    if (command.svg_path.empty()) continue;
    const LotParameters& q = other.params;
    overlays.push_back(
        {also_plan_name(q), q.N, evaluate_oc(design_plan(q).plan, evaluation_lots(q))});
  }
  std::fflush(stdout);

  int status = command.strict && !verdict.meets() ? 3 : 0;
  if (!command.csv_path.empty()) {
    std::vector<OcPoint> rows;
    if (command.ks_given) {
      for (const int32_t k : command.ks) rows.push_back(oc_point_at(points, k));
    }
    if (!write_file(command.csv_path, oc_csv(command.ks_given ? rows : points))) status = 1;
  }
  if (!command.svg_path.empty()) {
    const std::vector<std::string> notes = verdict_notes(params, verdict);
    const Chart chart = oc_chart({.params = params,
                                  .design = design,
                                  .points = points,
                                  .summary = summary,
                                  .verdict = verdict,
                                  .verdict_notes = notes,
                                  .overlays = overlays});
    if (!write_file(command.svg_path, chart.svg)) status = 1;
  }
  if (!command.plan_path.empty()) {
    OutputFile file(command.plan_path);
    if (file.error().empty()) {
      write_plan_csv(design.plan, [&](std::string_view piece) { return file.write(piece); });
      file.commit();
    }
    if (!file.error().empty()) {
      std::fputs(formatted("kestor-oc: %s\n", {file.error().c_str()}).c_str(), stderr);
      status = 1;
    }
  }
  return check_standard_output(status);
}
