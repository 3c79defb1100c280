#include "oc/chart/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/evaluation.h"
#include "engine/oc_curve.h"
#include "engine/verdict.h"
#include "oc/verdict_text.h"
#include "text/format.h"

namespace kestor {
namespace {

/// True iff every element is closed in order, attribute values are quoted,
/// and there is exactly one root element: enough of XML to catch a chart
/// that a browser would refuse.
bool well_formed(const std::string& xml, std::string& why) {
  std::vector<std::string> open;
  std::size_t roots = 0;
  std::size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    const std::size_t end = xml.find('>', i);
    if (end == std::string::npos) {
      why = "unclosed tag";
      return false;
    }
    const std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag.empty()) {
      why = "empty tag";
      return false;
    }
    if (tag[0] == '?' || tag[0] == '!') continue;
    if (tag.find('<') != std::string::npos) {
      why = "'<' inside a tag: " + tag;
      return false;
    }
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) {
        why = "mismatched </" + tag.substr(1) + ">";
        return false;
      }
      open.pop_back();
      continue;
    }
    std::size_t quotes = 0;
    for (const char c : tag) quotes += c == '"';
    if (quotes % 2 != 0) {
      why = "unbalanced quotes in " + tag;
      return false;
    }
    if (open.empty()) ++roots;
    const std::string name = tag.substr(0, tag.find_first_of(" \n/"));
    if (tag.back() != '/') open.push_back(name);
  }
  if (!open.empty()) {
    why = "<" + open.back() + "> not closed";
    return false;
  }
  if (roots != 1) {
    why = "not one root element";
    return false;
  }
  return true;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

/// The chart as kestor-oc draws it: the summary and the verdict of the
/// points given.
Chart drawn(const LotParameters& p, const PlanDesign& design, const std::vector<OcPoint>& points,
            const std::vector<ChartOverlay>& overlays = {}) {
  const OcSummary summary = summarize_oc(p, points);
  const RiskVerdict verdict = judge_risks(p, design.plan, points);
  return oc_chart({.params = p,
                   .design = design,
                   .points = points,
                   .summary = summary,
                   .verdict = verdict,
                   .overlays = overlays});
}

std::string oc_chart_svg(const LotParameters& p, const PlanDesign& design,
                         const std::vector<OcPoint>& points,
                         const std::vector<ChartOverlay>& overlays = {}) {
  return drawn(p, design, points, overlays).svg;
}

std::string chart(int N, int K1, int K2, double accept, double reject) {
  const LotParameters p = corrected_parameters({N, K1, K2, accept, reject}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  return oc_chart_svg(p, design, evaluate_oc(design.plan));
}

TEST(OcChartTest, ChartsAreWellFormedForEveryWayADesignEnds) {
  struct Case {
    int N, K1, K2;
    double accept, reject;
    const char* outcome;
  };
  const Case cases[] = {
      {100, 2, 10, 0.95, 0.90, "closes at sample size 53 (accept d &lt;= 2, reject d &gt;= 3)"},
      {2, 1, 2, 0.95, 0.90, "closes at sample size 2"},
      {20, 5, 6, 0.99999, 0.90, "does not close by sample size 20, the whole lot"},
      {3000, 30, 300, 0.95, 0.90, "covers sample sizes 2 to 263"},
      {32767, 100, 300, 0.95, 0.90, "no sample size judged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.N);
    const std::string svg = chart(c.N, c.K1, c.K2, c.accept, c.reject);
    std::string why;
    EXPECT_TRUE(well_formed(svg, why)) << why;
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(svg.find(c.outcome), std::string::npos);
    // The hypotheses are marked on the four curves of k.
    EXPECT_EQ(count(svg, ">K1 = " + std::to_string(c.K1) + "<"), 4u);
    EXPECT_EQ(count(svg, ">K2 = " + std::to_string(c.K2) + "<"), 4u);
    EXPECT_NE(svg.find("nominal 1-alpha"), std::string::npos);
    EXPECT_NE(svg.find("nominal beta"), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
  }
  // A lot whose OC curve has settled long before N shows the curves up to a
  // limit and says so.
  EXPECT_NE(chart(100, 2, 10, 0.95, 0.90).find("Curves for k = 0 to "), std::string::npos);
}

/// A text element of the chart: where it is anchored, how, and its text.
struct Label {
  double x, y, size;
  std::string anchor, text;
};

std::vector<Label> labels(const std::string& svg) {
  std::vector<Label> out;
  auto attribute = [](const std::string& tag, const std::string& name, const std::string& dflt) {
    const std::size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos) return dflt;
    const std::size_t start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
  };
  for (std::size_t at = svg.find("<text "); at != std::string::npos;
       at = svg.find("<text ", at + 1)) {
    const std::size_t close = svg.find('>', at);
    const std::string tag = svg.substr(at, close - at);
    const std::size_t end = svg.find("</text>", close);
    Label label;
    label.x = std::stod(attribute(tag, "x", "0"));
    label.y = std::stod(attribute(tag, "y", "0"));
    label.size = std::stod(attribute(tag, "font-size", "13"));
    label.anchor = attribute(tag, "text-anchor", "start");
    label.text = svg.substr(close + 1, end - close - 1);
    if (tag.find("rotate") == std::string::npos) out.push_back(label);
  }
  return out;
}

TEST(OcChartTest, EveryLabelStaysInsideThePicture) {
  // Lots whose K2 is N put the K2 marks on the right edge; a lot of 2 items
  // has one tick per item. Widths are estimated at 0.62 em a character, wider
  // than DejaVu Sans's digits and lower-case letters.
  struct Case {
    int N, K1, K2;
    double accept, reject;
  };
  struct Box {
    double left, right, top, bottom;
    std::string text;
  };
  for (const Case c : {Case{2, 1, 2, 0.95, 0.90}, Case{40, 10, 40, 0.95, 0.90},
                       Case{1000, 10, 50, 0.90, 0.90}, Case{40, 10, 11, 0.999999, 0.90},
                       Case{1000, 900, 1000, 0.95, 0.90}, Case{1000, 900, 999, 0.95, 0.90}}) {
    SCOPED_TRACE(c.N);
    std::vector<Box> boxes;
    for (const Label& label : labels(chart(c.N, c.K1, c.K2, c.accept, c.reject))) {
      SCOPED_TRACE(label.text);
      std::size_t chars = 0;  // entities such as &lt; are one character
      for (std::size_t i = 0; i < label.text.size(); ++i) {
        if (label.text[i] == '&') i = label.text.find(';', i);
        ++chars;
      }
      const double width = 0.62 * label.size * static_cast<double>(chars);
      const double left = label.anchor == "end"      ? label.x - width
                          : label.anchor == "middle" ? label.x - width / 2
                                                     : label.x;
      EXPECT_GE(left, 0.0);
      EXPECT_LE(left + width, 900.0);
      EXPECT_GE(label.y - label.size, 0.0);
      EXPECT_LE(label.y, 1790.0);
      boxes.push_back({left, left + width, label.y - 0.75 * label.size, label.y, label.text});
    }
    // No label covers another (the estimate is generous, so a shared edge
    // of a few pixels is allowed).
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const Box& a = boxes[i];
        const Box& b = boxes[j];
        const bool overlap = a.left < b.right - 8 && b.left < a.right - 8 && a.top < b.bottom - 2 &&
                             b.top < a.bottom - 2;
        EXPECT_FALSE(overlap) << "'" << a.text << "' and '" << b.text << "'";
      }
    }
  }
}

TEST(OcChartTest, ShortfallsAndTheRectifyingCurvesShow) {
  // beta 0.1033 against 0.1: a hair above the nominal square, so it is ringed
  // in red and named, in the panel and in the header.
  const std::string short_beta = chart(1000, 10, 50, 0.90, 0.90);
  EXPECT_NE(short_beta.find(">beta 0.1033 worse than 0.1 by 0.0033<"), std::string::npos);
  EXPECT_NE(short_beta.find("r=\"9\" fill=\"none\" stroke=\"#d01c1c\""), std::string::npos);
  EXPECT_NE(short_beta.find("Verdict: falls short: beta 0.1033 worse than asked (0.1)"),
            std::string::npos);
  const std::string meets = chart(100, 2, 10, 0.95, 0.90);
  EXPECT_EQ(meets.find("#d01c1c"), std::string::npos);
  EXPECT_NE(meets.find("Verdict: meets both risks"), std::string::npos);
  // The AOQ and ATI panels, the AOQL marked; the k axes show p = k/N, here
  // 0.1 under k = 10 on each of the four.
  EXPECT_NE(meets.find("Average outgoing quality"), std::string::npos);
  EXPECT_NE(meets.find("Average total inspection"), std::string::npos);
  EXPECT_NE(meets.find(">AOQL 0.02304 at k = 4 (p = 0.04)<"), std::string::npos);
  EXPECT_EQ(count(meets, " fill=\"#666666\">0.1<"), 4u);
}

TEST(OcChartTest, FurtherPlansShareThePanelsWithALegend) {
  const LotParameters p = corrected_parameters({100, 2, 10, 0.95, 0.90}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  const std::vector<OcPoint> points = evaluate_oc(design.plan);
  const std::string alone = oc_chart_svg(p, design, points);
  const LotParameters q = corrected_parameters({200, 4, 20, 0.95, 0.90}).params;
  const std::vector<ChartOverlay> overlays = {
      {"single", 100, evaluate_oc(design_classic_plan(classic_parameters(p)).plan)},
      {also_plan_name(q), 200, evaluate_oc(design_classic_plan(classic_parameters(q)).plan)}};
  const std::string both = oc_chart_svg(p, design, points, overlays);
  std::string why;
  EXPECT_TRUE(well_formed(both, why)) << why;
  EXPECT_NE(both.find(">this plan<"), std::string::npos);
  EXPECT_NE(both.find(">single<"), std::string::npos);
  EXPECT_NE(both.find(">N = 200, K1 = 4, K2 = 20, 0.95/0.9<"), std::string::npos);
  // OC, ASN and AOQ of both further plans; ATI only of the lot of the same size.
  EXPECT_EQ(count(both, "<polyline") - count(alone, "<polyline"), 7u);
  EXPECT_EQ(both.find("translate("), std::string::npos);

  // A legend of many rows moves the panels down and makes the picture taller.
  std::vector<ChartOverlay> many;
  for (int i = 0; i < 6; ++i) many.push_back({also_plan_name(q), 200, overlays[1].points});
  const std::string tall = oc_chart_svg(p, design, points, many);
  EXPECT_TRUE(well_formed(tall, why)) << why;
  const std::size_t at = tall.find("<g transform=\"translate(0 ");
  ASSERT_NE(at, std::string::npos);
  const double shift = std::stod(tall.substr(at + 26));
  EXPECT_GT(shift, 0.0);
  EXPECT_NE(tall.find("height=\"" + std::to_string(1790 + static_cast<int>(shift)) + "\""),
            std::string::npos);
}

TEST(OcChartTest, LargeLotsStayCompact) {
  // 32768 values per curve, all of them shown, are thinned to at most four
  // per pixel column of the 776 the plot is wide.
  const std::string svg = chart(32767, 1, 2, 0.95, 0.90);
  EXPECT_EQ(svg.find("Curves for k"), std::string::npos);
  const std::size_t start = svg.find("<polyline");
  ASSERT_NE(start, std::string::npos);
  const std::string curve = svg.substr(start, svg.find("/>", start) - start);
  const std::size_t points = count(curve, ",");
  EXPECT_GT(points, 700u);
  EXPECT_LE(points, 4u * 777u);
  EXPECT_LT(svg.size(), 200000u);
}

TEST(OcChartTest, ChosenLotsAreJoinedByRisingK) {
  // Five lots of a plan that closes: the OC curve joins exactly those, left
  // to right, and the figures name only k among them.
  const LotParameters p = corrected_parameters({100, 2, 10, 0.95, 0.90}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  const std::vector<int32_t> ks = {0, 2, 5, 10, 100};
  const std::string svg = oc_chart_svg(p, design, evaluate_oc(design.plan, ks));
  std::string why;
  EXPECT_TRUE(well_formed(svg, why)) << why;
  const std::size_t start = svg.find("<polyline");
  ASSERT_NE(start, std::string::npos);
  const std::size_t from = svg.find("points=\"", start) + 8;
  const std::string points = svg.substr(from, svg.find('"', from) - from);
  EXPECT_EQ(count(points, ","), ks.size()) << points;
  double previous = -1;
  for (std::size_t at = 0; at < points.size(); at = points.find(' ', at) + 1) {
    const double x = std::stod(points.substr(at));
    EXPECT_GT(x, previous) << points;
    previous = x;
  }
  const std::size_t label = svg.find("largest ASN ");
  ASSERT_NE(label, std::string::npos);
  const int32_t largest_k = std::stoi(svg.substr(svg.find(" at k = ", label) + 8));
  EXPECT_NE(std::find(ks.begin(), ks.end(), largest_k), ks.end()) << largest_k;
}

TEST(OcChartTest, LongPlansAreDrawnAtThePlotsResolution) {
  // A million sample sizes whose numbers rise by one every hundred: ten
  // thousand steps, drawn in no more pieces than the plot has pixel columns.
  const LotParameters p = corrected_parameters({2000000, 10000, 50000, 0.95, 0.90}).params;
  PlanDesign design;
  design.plan = SamplingPlan(p.N);
  for (int32_t n = 2; n <= 1000000; ++n) {
    PlanRow row;
    if (n >= 200) row.acceptance = n / 100 - 2;
    row.rejection = n == 1000000 ? n / 100 - 1 : n / 100 + 2;
    design.plan.append(row);
  }
  ASSERT_TRUE(design.plan.complete());
  const std::vector<int32_t> ks = {0, p.K1, p.K2, p.N};
  const std::string svg = oc_chart_svg(p, design, evaluate_oc(design.plan, ks));
  std::string why;
  EXPECT_TRUE(well_formed(svg, why)) << why;
  // Four band paths and two step lines of at most a few commands per pixel.
  EXPECT_LT(svg.size(), 200000u);
  EXPECT_NE(svg.find("closes at sample size 1000000"), std::string::npos);
}

TEST(OcChartTest, KLimitReachesPastTheSettledCurve) {
  const LotParameters p = corrected_parameters({100, 2, 10, 0.95, 0.90}).params;
  const std::vector<OcPoint> oc = evaluate_oc(design_classic_plan(classic_parameters(p)).plan);
  const int limit = chart_k_limit(p, oc);
  EXPECT_GE(limit, 20);  // at least twice K2
  EXPECT_LE(limit, 100);
  bool settled = false;
  for (int k = p.K2; k <= limit; ++k) settled = settled || oc[k].p_accept <= 0.005;
  EXPECT_TRUE(settled);
}

/// How far the elements at `at` and after stand below where they are
/// written: the shift of the panels' group, if they are inside it.
double shift_at(const std::string& svg, std::size_t at) {
  const std::string group = "<g transform=\"translate(0 ";
  const std::size_t start = svg.find(group);
  if (start == std::string::npos || at < start) return 0;
  return std::stod(svg.substr(start + group.size()));
}

/// The outlines of the plot areas, in drawing order, where they land.
std::vector<Frame> drawn_frames(const std::string& svg) {
  std::vector<Frame> out;
  const std::string tail = "\" fill=\"none\" stroke=\"#888888\" stroke-width=\"1\"/>";
  for (std::size_t at = svg.find("<rect x=\""); at != std::string::npos;
       at = svg.find("<rect x=\"", at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at + 1);
    if (tag.find(tail) == std::string::npos) continue;
    Frame f;
    if (std::sscanf(tag.c_str(), "<rect x=\"%lf\" y=\"%lf\" width=\"%lf\" height=\"%lf\"", &f.x,
                    &f.y, &f.width, &f.height) != 4) {
      continue;
    }
    f.y += shift_at(svg, at);
    out.push_back(f);
  }
  return out;
}

/// The last sample size the plan panel shows: the largest 99.9th percentile
/// of the sample number over the points, or the plan's last sample size
/// where that is smaller.
int32_t decided_by(const SamplingPlan& plan, const std::vector<OcPoint>& points) {
  int32_t largest = 0;
  for (const OcPoint& point : points) largest = std::max(largest, point.decided_within[kLevel999]);
  return std::min(largest, plan.last_sample_size());
}

TEST(ChartLayoutTest, PanelsAndScalesAreWhereTheSvgDrawsThem) {
  // Each frame of the layout is an outline drawn, and its scales put every
  // tick label of the panel's axes at its value: the y labels left of the
  // frame 4 pixels below their grid line, the x labels 16 pixels under it.
  // Cases: everyday, a legend that moves the panels down, a plan that judges
  // nothing, a long lot whose curves stop short of N.
  const LotParameters p = corrected_parameters({100, 2, 10, 0.95, 0.90}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  const std::vector<OcPoint> points = evaluate_oc(design.plan);
  const LotParameters q = corrected_parameters({200, 4, 20, 0.95, 0.90}).params;
  std::vector<ChartOverlay> many;
  for (int i = 0; i < 6; ++i) {
    many.push_back(
        {also_plan_name(q), 200, evaluate_oc(design_classic_plan(classic_parameters(q)).plan)});
  }
  const LotParameters none = corrected_parameters({32767, 100, 300, 0.95, 0.90}).params;
  const PlanDesign nothing = design_classic_plan(classic_parameters(none));
  ASSERT_EQ(nothing.plan.last_sample_size(), 0);
  const LotParameters wide = corrected_parameters({3000, 30, 300, 0.95, 0.90}).params;
  const PlanDesign wide_design = design_classic_plan(classic_parameters(wide));
  const struct {
    Chart chart;
    int32_t last;  // the last sample size the plan panel shows
  } cases[] = {
      {drawn(p, design, points), decided_by(design.plan, points)},
      {drawn(p, design, points, many), decided_by(design.plan, points)},
      {drawn(none, nothing, evaluate_oc(nothing.plan, std::vector<int32_t>{0, 100, 300, 32767})),
       0},
      {drawn(wide, wide_design, evaluate_oc(wide_design.plan)),
       decided_by(wide_design.plan, evaluate_oc(wide_design.plan))},
  };
  EXPECT_GT(cases[1].chart.layout.shift, 0.0);
  for (const auto& [chart, last] : cases) {
    const ChartLayout& layout = chart.layout;
    SCOPED_TRACE(layout.lot_size);
    EXPECT_NE(chart.svg.find(formatted("height=\"%.0f\"", {layout.height})), std::string::npos);
    const std::vector<PanelKind> kinds = {PanelKind::kPlan, PanelKind::kOc, PanelKind::kAsn,
                                          PanelKind::kAoq, PanelKind::kAti};
    // Each panel's heading, the words the reader sees, stands above its
    // frame: a heading renamed or a panel moved without its layout fails.
    const std::vector<std::string> headings = {
        "The plan: nonconforming items found d against items inspected n",
        "Operating characteristic: P(accept) against k",
        "Average sample number: items inspected until the decision",
        "Average outgoing quality under rectifying inspection: AOQ against k",
        "Average total inspection: items inspected per lot, all N when rejected"};
    ASSERT_EQ(layout.panels.size(), kinds.size());
    const std::vector<Frame> frames = drawn_frames(chart.svg);
    ASSERT_EQ(frames.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const PanelLayout panel = layout.placed(layout.panels[i]);
      SCOPED_TRACE(panel_kind_name(panel.kind));
      EXPECT_EQ(panel.kind, kinds[i]);
      EXPECT_EQ(panel.frame, frames[i]);
      const Frame& f = panel.frame;
      // In the panels' own coordinates, before the move below the header.
      const Frame& own = layout.panels[i].frame;
      EXPECT_NE(
          chart.svg.find(formatted(
              "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"start\" font-weight=\"bold\">%s</text>",
              {own.x, own.y - kHeadingRise, headings[i].c_str()})),
          std::string::npos);
      if (!panel.x) {
        EXPECT_TRUE(panel.kind == PanelKind::kPlan && !panel.y);
        continue;
      }
      if (panel.kind == PanelKind::kPlan) {
        EXPECT_EQ(panel.first, 2);
        EXPECT_EQ(panel.last, last);
      } else {
        EXPECT_EQ(panel.first, 0);
        EXPECT_EQ(panel.last, layout.k_max);
      }
      // The ends of the range read lie inside the frame.
      for (const int32_t v : {panel.first, panel.last}) {
        EXPECT_GE((*panel.x)(v), f.x);
        EXPECT_LE((*panel.x)(v), f.right());
      }
      std::size_t x_ticks = 0, y_ticks = 0;
      for (const Label& label : labels(chart.svg)) {
        // labels() reads positions as written: the panels' group is the
        // document's last, so a label inside a frame's rows is in it.
        const double y = label.y + layout.shift;
        const double value = std::atof(label.text.c_str());
        if (label.anchor == "end" && label.x == f.x - 6 && y >= f.y - 1 && y <= f.bottom() + 5) {
          EXPECT_NEAR((*panel.y)(value), y - 4, 0.051) << label.text;
          ++y_ticks;
        }
        if (label.anchor == "middle" && std::fabs(y - (f.bottom() + 16)) < 0.01 &&
            label.size == 13) {
          EXPECT_NEAR((*panel.x)(value), label.x, 0.051) << label.text;
          ++x_ticks;
        }
      }
      EXPECT_GE(x_ticks, 2u);
      EXPECT_GE(y_ticks, 2u);
    }
  }
}

TEST(ChartLayoutTest, YAxisTitlesClearTheirTickLabels) {
  // Tick labels up to 10 characters (the ATI axis of a lot of 2^31 - 1
  // items); each rotated title's letters, 0.8 em left of its baseline and
  // 0.25 em right of it, keep a pixel from the widest tick label of its
  // panel, its characters estimated at 0.64 em (DejaVu Sans's digits, 0.636
  // em, rounded up), and stay inside the picture.
  // Everyday lots keep the layout they always had.
  for (const int32_t N : {100, 40000, 2000000, 99999999, 2147483647}) {
    SCOPED_TRACE(N);
    const LotParameters p = corrected_parameters({N, N / 100, N / 20, 0.95, 0.90}).params;
    PlanDesign design;
    design.plan = SamplingPlan(N);
    design.plan.append({0, 0, 1});
    const Chart chart =
        drawn(p, design, evaluate_oc(design.plan, std::vector<int32_t>{0, p.K1, p.K2, N}));
    for (const PanelLayout& panel : chart.layout.panels) {
      SCOPED_TRACE(panel_kind_name(panel.kind));
      const Frame& f = panel.frame;
      const double middle = f.y + f.height / 2;
      // The title of this panel: the rotated text at its frame's middle.
      double title_x = -1;
      for (std::size_t t = chart.svg.find("<text x=\""); t != std::string::npos;
           t = chart.svg.find("<text x=\"", t + 1)) {
        const std::size_t end = chart.svg.find('>', t);
        const std::string tag = chart.svg.substr(t, end - t);
        if (tag.find("rotate(-90 ") == std::string::npos) continue;
        if (tag.find(formatted(" %.1f)", {middle})) == std::string::npos) continue;
        title_x = std::atof(tag.c_str() + 9);
      }
      ASSERT_GE(title_x, 0.0);
      double widest = 0;
      for (const Label& label : labels(chart.svg)) {
        if (label.anchor == "end" && label.x == f.x - 6 && label.y >= f.y - 1 &&
            label.y <= f.bottom() + 5) {
          widest = std::max(widest, 0.64 * 13 * static_cast<double>(label.text.size()));
        }
      }
      EXPECT_GT(widest, 0.0);
      EXPECT_LE(title_x + 0.25 * 13 + 1, f.x - 6 - widest);
      EXPECT_GE(title_x - 0.8 * 13, 0.0);
      if (N <= 40000) {
        EXPECT_EQ(title_x, 22.0);
        EXPECT_EQ(f.x, kPlotLeft);
      }
      EXPECT_EQ(f.right(), kPlotRight);
    }
  }
}

TEST(ChartLayoutTest, PlanZonesAreThePlansDecisions) {
  // A plan with every kind of row: no numbers yet, a rejection number alone,
  // both, numbers that overlap (2 accepts and rejects: acceptance comes
  // first), an acceptance number alone, and the closing row. Each cell
  // (n, d) of the panel lies in the zone of the row's decision on d, and a
  // count above n in the impossible zone.
  const LotParameters p = corrected_parameters({30, 2, 10, 0.95, 0.90}).params;
  PlanDesign design;
  design.plan = SamplingPlan(p.N);
  const std::optional<int32_t> no;
  const PlanRow rows[] = {{0, no, no}, {0, no, no}, {0, no, 3}, {0, no, 3}, {0, 0, 4},
                          {0, 0, 4},   {0, 2, 2},   {0, 1, no}, {0, 1, no}, {0, 2, 3}};
  for (const PlanRow& row : rows) design.plan.append(row);
  design.end = DesignEnd::kComplete;
  ASSERT_EQ(design.plan.last_sample_size(), 11);
  ASSERT_TRUE(design.plan.complete());
  // Without the percentiles the panel shows every sample size of the plan.
  std::vector<OcPoint> points = evaluate_oc(design.plan);
  for (OcPoint& point : points) point.decided_within.fill(kNotReached);
  const Chart chart = drawn(p, design, points);
  ASSERT_EQ(chart.layout.panel(PanelKind::kPlan).last, 11);
  const PanelLayout& panel = chart.layout.panel(PanelKind::kPlan);
  const int top = plan_count_top(design.plan);
  EXPECT_EQ(top, 5);  // one above the highest rejection number

  // The rectangles of each zone's path: "M x0 y0 H x1 V y1 H x0 Z".
  struct Box {
    double x0, y0, x1, y1;
  };
  auto boxes = [&](const char* fill) {
    std::vector<Box> out;
    const std::size_t end = chart.svg.find(std::string("\" fill=\"") + fill + "\" stroke=\"none\"");
    EXPECT_NE(end, std::string::npos) << fill;
    if (end == std::string::npos) return out;
    const std::size_t start = chart.svg.rfind("<path d=\"", end) + 9;
    std::string d = chart.svg.substr(start, end - start);
    for (std::size_t at = 0; (at = d.find('M', at)) != std::string::npos; ++at) {
      Box b;
      EXPECT_EQ(std::sscanf(d.c_str() + at, "M%lf %lfH%lfV%lf", &b.x0, &b.y0, &b.x1, &b.y1), 4);
      out.push_back(b);
    }
    return out;
  };
  const std::vector<Box> accept = boxes("#cfe8cf"), go_on = boxes("#fbeec2"),
                         reject = boxes("#f4c7c3"), impossible = boxes("#e6e6e6");
  auto inside = [](const std::vector<Box>& zone, double px, double py) {
    return std::any_of(zone.begin(), zone.end(), [&](const Box& b) {
      return px > std::min(b.x0, b.x1) && px < std::max(b.x0, b.x1) && py > std::min(b.y0, b.y1) &&
             py < std::max(b.y0, b.y1);
    });
  };
  for (int32_t n = 2; n <= 11; ++n) {
    const PlanRow row = design.plan.row(n);
    for (int d = 0; d <= top; ++d) {
      SCOPED_TRACE(testing::Message() << "n = " << n << ", d = " << d);
      const double px = (*panel.x)(n), py = (*panel.y)(d);
      const Decision decision = row.decision(d);
      EXPECT_EQ(inside(accept, px, py), d <= n && decision == Decision::kAccept);
      EXPECT_EQ(inside(go_on, px, py), d <= n && decision == Decision::kContinue);
      EXPECT_EQ(inside(reject, px, py), d <= n && decision == Decision::kReject);
      EXPECT_EQ(inside(impossible, px, py), d > n);
    }
  }
}

TEST(ChartLayoutTest, PlanPanelEndsWhereLotsAreDecided) {
  // The plan of 3000 items runs to 263 sample sizes, but at every k 99.9 %
  // of lots are decided well before: the panel ends there and says how far
  // the plan goes on, and how rarely a lot gets there; nothing is drawn
  // past its frame. The ASN panel has room for the 99th percentile.
  const LotParameters p = corrected_parameters({3000, 30, 300, 0.95, 0.90}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  const std::vector<OcPoint> points = evaluate_oc(design.plan);
  const int32_t last = design.plan.last_sample_size();
  const int32_t shown = decided_by(design.plan, points);
  ASSERT_LT(shown, last);
  const Chart chart = drawn(p, design, points);
  const PanelLayout& panel = chart.layout.panel(PanelKind::kPlan);
  EXPECT_EQ(panel.last, shown);
  EXPECT_NE(chart.svg.find(formatted("sample size n, to %d: the plan goes on to %d, reached by at "
                                     "most 1 lot in 1000 at any k",
                                     {shown, last})),
            std::string::npos);
  // At most 1 lot in 1000 takes more items than that, at every k.
  OcWorkspace workspace;
  for (int32_t k = 0; k <= p.N; k += 7) {
    EXPECT_LE(evaluate_lot(design.plan, k, workspace, kShortcutsAbove, shown).p_beyond,
              1e-3 + 1e-12)
        << k;
  }
  // Every rectangle of the zones ends inside the frame, here and where a
  // step of the plan runs on far past the sample sizes shown.
  auto zones_inside = [](const Chart& c) {
    const double right = c.layout.panel(PanelKind::kPlan).frame.right();
    const std::size_t zones = c.svg.find("<path d=\"M");
    const std::size_t zones_end = c.svg.find("<text", zones);
    for (std::size_t at = c.svg.find('H', zones); at < zones_end; at = c.svg.find('H', at + 1)) {
      EXPECT_LE(std::atof(c.svg.c_str() + at + 1), right + 0.01);
    }
  };
  zones_inside(chart);
  PlanDesign long_steps;
  long_steps.plan = SamplingPlan(p.N);
  long_steps.plan.append_through(100, {0, std::nullopt, 3});
  long_steps.plan.append_through(900, {0, 0, 3});
  long_steps.plan.append({0, 2, 3});
  std::vector<OcPoint> decided = evaluate_oc(long_steps.plan);
  for (OcPoint& point : decided) point.decided_within[kLevel999] = 120;
  const Chart cut = drawn(p, long_steps, decided);
  EXPECT_EQ(cut.layout.panel(PanelKind::kPlan).last, 120);
  zones_inside(cut);
  const PanelLayout& asn = chart.layout.panel(PanelKind::kAsn);
  int32_t most = 0;
  for (const OcPoint& point : points) {
    if (point.k <= chart.layout.k_max) most = std::max(most, point.decided_within[kLevel99]);
  }
  EXPECT_GE((*asn.y)(most), asn.frame.y);
  EXPECT_NE(chart.svg.find("fill=\"#c6dbef\" stroke=\"none\"/>"), std::string::npos);
}

}  // namespace
}  // namespace kestor
