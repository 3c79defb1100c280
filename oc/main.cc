// kestor-oc: designs the plan that kestor designs and evaluates it exactly
// for every number of nonconforming items in the lot.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/verdict.h"
#include "oc/command_line.h"
#include "oc/comparison.h"
#include "oc/oc_chart.h"
#include "oc/oc_csv.h"
#include "engine/oc_curve.h"
#include "oc/oc_summary.h"
#include "oc/verdict_text.h"

namespace {

/// Writes `content` to `path`; on failure notes it on standard error.
bool write_file(const std::string& path, const std::string& content) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "kestor-oc: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  const int write_error = errno;
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "kestor-oc: cannot write %s: %s\n", path.c_str(),
                 std::strerror(written ? errno : write_error));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestor;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const OcCommand command = parse_command_line(args);
  switch (command.action) {
    case OcCommand::Action::kHelp:
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    case OcCommand::Action::kVersion:
      std::printf("kestor-oc %s\n", KESTOR_OC_VERSION);
      return 0;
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
  // The one search that designs every plan of the run, --also plans included.
  auto design_plan = [](const LotParameters& lot) {
    return design_classic_plan(classic_parameters(lot));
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

  const std::vector<OcPoint> points = evaluate_oc(design.plan);
  const OcSummary summary = summarize_oc(params, points);
  const RiskVerdict verdict = judge_risks(params, design.plan, points);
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
    overlays.push_back({also_plan_name(q), q.N, evaluate_oc(design_plan(q).plan)});
  }
  std::fflush(stdout);

  int status = command.strict && !verdict.meets() ? 3 : 0;
  if (!command.csv_path.empty() && !write_file(command.csv_path, oc_csv(points))) status = 1;
  if (!command.svg_path.empty() &&
      !write_file(command.svg_path, oc_chart_svg(params, design, points, overlays))) {
    status = 1;
  }
  return status;
}
