// The table of the --also plans.
#include "oc/also_table.h"

#include "oc/oc_summary.h"
#include "text/figure.h"
#include "text/format.h"

namespace kestor {

std::vector<ComparedPlan> also_rows(const OcRun& run) {
  std::vector<ComparedPlan> rows;
  for (std::size_t i = 0; i < run.also.size(); ++i) {
    const LotRun& lot = run.also[i];
    ComparedPlan row;
    row.name = formatted("also %d", {static_cast<int64_t>(i + 1)});
    if (lot.out_of_memory) {
      row.defined = false;
      row.gap = "not enough memory for its plan";
    } else {
      row.largest_n = lot.design.plan.last_sample_size();
      row.evaluation = lot.evaluation;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string also_text(const OcRun& run) {
  if (run.also.empty()) return {};
  const std::vector<ComparedPlan> rows = also_rows(run);
  std::string text =
      "The further plans of --also, each designed as this plan is and evaluated exactly on its "
      "own lot:\n";
  text += comparison_rows(rows);
  const std::size_t width = name_width(rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LotParameters& q = run.also[i].params();
    text += formatted("%s: N = %d, K1 = %d, K2 = %d, 1-alpha = %s, 1-beta = %s",
                      {rows[i].name.c_str(), q.N, q.K1, q.K2, level_text(q.one_minus_alpha).c_str(),
                       level_text(q.one_minus_beta).c_str()});
    if (rows[i].defined) {
      text += ". " + design_outcome(run.also[i].design, OutcomeForm::kBrief);
    }
    text += "\n" + shortfall_line(q, rows[i], width);
  }
  return text;
}

}  // namespace kestor
