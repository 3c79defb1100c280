#include "oc/chart/chart.h"

#include "oc/chart/curve_panels.h"
#include "oc/chart/plan_panel.h"
#include "oc/chart/style.h"
#include "oc/chart/svg_writer.h"
#include "oc/oc_summary.h"
#include "oc/verdict_text.h"
#include "text/figure.h"
#include "text/format.h"

namespace kestor {

namespace {

using namespace chart_style;

/// The header: title, figures, verdict and, with further plans, the legend.
/// Returns the baseline of its last line.
double header(Svg& svg, const ChartInputs& in, int k_max) {
  const LotParameters& params = in.params;
  const OcSummary& summary = in.summary;
  svg.text(kPlotLeft, 30,
           formatted("Sequential plan for a lot of N = %d: H(1): k <= %d against H(2): k >= %d",
                     {params.N, params.K1, params.K2}),
           "start", " font-size=\"16\" font-weight=\"bold\"");
  // Wald's limits are the rule of kestor's plan and of the sprt design;
  // another design is named with the most items it inspects.
  std::string rule;
  if (in.designed == nullptr || in.designed->kind == DesignKind::kSprt) {
    rule = formatted(
        "reject K1 when SPR >= %s, accept K1 when SPR <= %s.",
        {figure_text(params.reject_limit, 6).c_str(), figure_text(params.accept_limit, 6).c_str()});
  } else {
    rule = "design " + std::string(design_name(in.designed->kind));
    rule += in.designed->max_n ? formatted(", at most %d items.", {*in.designed->max_n})
                               : std::string(", with no bound on the items.");
  }
  svg.text(kPlotLeft, 54,
           formatted(
               "1-alpha = %s, 1-beta = %s: %s",
               {unless_hidden(chart_number(params.one_minus_alpha), params.one_minus_alpha).c_str(),
                unless_hidden(chart_number(params.one_minus_beta), params.one_minus_beta).c_str(),
                rule.c_str()}),
           "start", " font-size=\"12.5\"");
  svg.text(kPlotLeft, 72, design_outcome(in.design, OutcomeForm::kBrief), "start",
           " font-size=\"12.5\"");
  std::string risks = formatted("Actual alpha %.4g (nominal %s), beta %.4g (nominal %s).",
                                {summary.actual_alpha, chart_number(params.alpha).c_str(),
                                 summary.actual_beta, chart_number(params.beta).c_str()});
  if (k_max < params.N) {
    risks += formatted(" Curves for k = 0 to %d of %d.", {k_max, static_cast<int>(params.N)});
  }
  svg.text(kPlotLeft, 90, risks, "start", " font-size=\"12.5\"");

  // The verdict, on as many lines as its notes need.
  double line_y = 108;
  if (in.verdict.meets()) {
    svg.text(
        kPlotLeft, line_y, verdict_headline(in.verdict), "start",
        formatted(" font-size=\"12.5\" font-weight=\"bold\" fill=\"%s\"", {kAcceptLine}).c_str());
  } else {
    std::string line = verdict_headline(in.verdict);
    const std::vector<std::string> notes = verdict_notes(in.params, in.verdict);
    const std::string style =
        formatted(" font-size=\"12.5\" font-weight=\"bold\" fill=\"%s\"", {kShortfall});
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const std::string piece = notes[i] + (i + 1 < notes.size() ? "; " : ".");
      if (line.size() + piece.size() > 100 && line.size() > 30) {
        svg.text(kPlotLeft, line_y, line, "start", style.c_str());
        line_y += 16;
        line = "  ";
      }
      line += piece;
    }
    svg.text(kPlotLeft, line_y, line, "start", style.c_str());
  }
  if (in.overlays.empty()) return line_y;
  // The legend: which line is which plan, wrapped to the plot's width.
  double key_x = kPlotLeft;
  double key_y = line_y + 22;
  auto entry = [&](const char* stroke, const char* dash, const std::string& label) {
    if (key_x + 27 + Svg::key_width(label) > kPlotRight + 18) {
      key_x = kPlotLeft;
      key_y += 16;
    }
    key_x = svg.line_key(key_x, key_y, stroke, dash, label);
  };
  entry(kCurve, nullptr, "this plan");
  for (std::size_t i = 0; i < in.overlays.size(); ++i) {
    entry(overlay_color(i), overlay_dash(i), in.overlays[i].name);
  }
  return key_y;
}

}  // namespace

std::string also_plan_name(const LotParameters& q) {
  return formatted("N = %d, K1 = %d, K2 = %d, %s/%s",
                   {q.N, q.K1, q.K2, chart_number(q.one_minus_alpha).c_str(),
                    chart_number(q.one_minus_beta).c_str()});
}

Chart oc_chart(const ChartInputs& in) {
  const LotParameters& params = in.params;
  // The header first: its legend may need more room than the panels leave
  // it, and then the panels and the picture move down by the difference.
  Svg head;
  const double header_bottom = header(head, in, chart_k_limit(params, in.points));
  Chart chart{{}, chart_layout(params, in.design.plan, in.points, in.overlays, header_bottom)};
  const ChartLayout& layout = chart.layout;

  const Curves curves{params, in.points, layout.k_max, in.overlays, in.summary, in.verdict};
  Svg panels;
  plan_panel(panels, layout.panel(PanelKind::kPlan), in.design.plan, in.summary.every_k);
  oc_panel(panels, layout.panel(PanelKind::kOc), curves);
  asn_panel(panels, layout.panel(PanelKind::kAsn), curves);
  aoq_panel(panels, layout.panel(PanelKind::kAoq), curves);
  ati_panel(panels, layout.panel(PanelKind::kAti), curves);

  std::string& out = chart.svg;
  const double width = layout.width, height = layout.height;
  out = formatted(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
      "viewBox=\"0 0 %.0f %.0f\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" "
      "font-size=\"13\" fill=\"#222222\">\n",
      {width, height, width, height});
  out += formatted(
      "<title>Sequential sampling plan for N = %d, K1 = %d, K2 = %d and its operating "
      "characteristic</title>\n",
      {params.N, params.K1, params.K2});
  out += formatted("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", {width, height});
  out += head.str();
  if (layout.shift > 0) {
    out += formatted("<g transform=\"translate(0 %.0f)\">\n", {layout.shift});
    out += panels.str();
    out += "</g>\n";
  } else {
    out += panels.str();
  }
  out += "</svg>\n";
  return chart;
}

std::vector<ChartOverlay> chart_overlays(const OcRun& run) {
  std::vector<ChartOverlay> overlays;
  if (run.comparison) {
    const std::vector<ComparedPlan>& plans = run.comparison->plans;
    for (std::size_t i = 1; i < plans.size(); ++i) {
      if (plans[i].defined) {
        overlays.push_back({plans[i].name, run.lot.params().N, plans[i].evaluation.points});
      }
    }
  }
  for (const LotRun& other : run.also) {
    if (other.out_of_memory) continue;
    overlays.push_back({also_plan_name(other.params()), other.params().N, other.evaluation.points});
  }
  return overlays;
}

Chart oc_chart(const OcRun& run) {
  const std::vector<ChartOverlay> overlays = chart_overlays(run);
  const Evaluation& evaluation = run.lot.evaluation;
  return oc_chart({.params = run.lot.params(),
                   .design = run.lot.design,
                   .designed = run.lot.designed ? &*run.lot.designed : nullptr,
                   .points = evaluation.points,
                   .summary = evaluation.summary,
                   .verdict = evaluation.verdict,
                   .overlays = overlays});
}

}  // namespace kestor
