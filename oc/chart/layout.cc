#include "oc/chart/layout.h"

#include <algorithm>
#include <cmath>

#include "oc/chart/svg_writer.h"

namespace kestor {

namespace {

/// The plot areas' top and bottom edges. Above the plan panel: the title,
/// four lines of figures and the legend. The curve panels stand 112 pixels
/// below the one above: their axis labels, k and p = k/N, and the axis title
/// take 52 of them.
struct Rows {
  double top, bottom;
};
constexpr Rows kPlanRows{190, 420};
constexpr Rows kOcRows{532, 782};
constexpr Rows kAsnRows{894, 1094};
constexpr Rows kAoqRows{1206, 1406};
constexpr Rows kAtiRows{1518, 1718};

Frame plot_area(const Rows& rows) {
  return {kPlotLeft, rows.top, kPlotRight - kPlotLeft, rows.bottom - rows.top};
}

/// The largest value of a field over the curves shown.
double largest_shown(const std::vector<OcPoint>& points, int32_t N, int k_max,
                     std::span<const ChartOverlay> overlays, double OcPoint::*field) {
  double largest = 0;
  for (const OcPoint& point : points) {
    if (point.k <= k_max) largest = std::max(largest, point.*field);
  }
  for (const ChartOverlay& o : overlays) {
    const int64_t o_max = std::min<int64_t>(o.lot_size, int64_t{k_max} * o.lot_size / N);
    for (const OcPoint& point : o.points) {
      if (point.k <= o_max) largest = std::max(largest, point.*field);
    }
  }
  return largest;
}

/// Lays each y axis title out from its tick labels' width: at kYTitleX where
/// they leave room, else further left, and where even kYTitleLeast leaves
/// none, every plot area's left edge moves right until it does.
void place_y_titles(ChartLayout& layout) {
  auto widest = [](const PanelLayout& panel) {
    double width = 0;
    if (panel.y) {
      for (const std::string& label : y_tick_labels(*panel.y, panel.y_step)) {
        width = std::max(width, tick_label_width(label));
      }
    }
    return width;
  };
  double left = kPlotLeft;
  for (const PanelLayout& panel : layout.panels) {
    left =
        std::max(left, std::ceil(kYTitleLeast + kYTitleClearance + kTickLabelGap + widest(panel)));
  }
  for (PanelLayout& panel : layout.panels) {
    if (left > kPlotLeft) {
      panel.frame.x = left;
      panel.frame.width = kPlotRight - left;
      if (panel.x) panel.x->px0 = left;
    }
    panel.y_title_x =
        std::min(kYTitleX, std::floor(left - kTickLabelGap - widest(panel) - kYTitleClearance));
  }
}

}  // namespace

const char* panel_kind_name(PanelKind kind) {
  switch (kind) {
    case PanelKind::kPlan:
      return "plan";
    case PanelKind::kOc:
      return "oc";
    case PanelKind::kAsn:
      return "asn";
    case PanelKind::kAoq:
      return "aoq";
    case PanelKind::kAti:
      return "ati";
  }
  return "";
}

const PanelLayout& ChartLayout::panel(PanelKind kind) const {
  return *std::find_if(panels.begin(), panels.end(),
                       [kind](const PanelLayout& p) { return p.kind == kind; });
}

PanelLayout ChartLayout::placed(const PanelLayout& panel) const {
  PanelLayout out = panel;
  out.frame.y += shift;
  if (out.y) {
    out.y->px0 += shift;
    out.y->px1 += shift;
  }
  return out;
}

int chart_k_limit(const LotParameters& params, const std::vector<OcPoint>& points) {
  const int N = params.N;
  int settled = N;
  for (const OcPoint& point : points) {
    if (point.k >= params.K2 && point.p_accept <= 0.005 && point.p_undecided <= 0.005) {
      settled = point.k;
      break;
    }
  }
  const int64_t limit = std::max<int64_t>(
      {2 * static_cast<int64_t>(params.K2), settled + static_cast<int64_t>(settled / 4) + 1, 2});
  return static_cast<int>(std::min<int64_t>(N, limit));
}

int plan_count_top(const SamplingPlan& plan, int32_t through) {
  if (through == 0) through = plan.last_sample_size();
  int max_acceptance = -1;
  int max_rejection = -1;
  for (const PlanRow& s : plan.steps()) {
    if (s.n > through) break;
    max_acceptance = std::max(max_acceptance, s.acceptance.value_or(-1));
    max_rejection = std::max(max_rejection, s.rejection.value_or(-1));
  }
  const int top = std::max({max_rejection + 1, max_acceptance + 2, 2});
  return std::min(top, through);
}

int32_t plan_shown_last(const SamplingPlan& plan, const std::vector<OcPoint>& points) {
  const int32_t last = plan.last_sample_size();
  int32_t decided = kNotReached;
  for (const OcPoint& point : points) decided = std::max(decided, point.decided_within[kLevel999]);
  if (decided == kNotReached) return last;
  return std::clamp(decided, std::min(2, last), last);
}

ChartLayout chart_layout(const LotParameters& params, const SamplingPlan& plan,
                         const std::vector<OcPoint>& points, std::span<const ChartOverlay> overlays,
                         double header_bottom) {
  ChartLayout layout;
  // The plan panel's heading needs the header to end 28 pixels above it.
  layout.shift = std::max(0.0, header_bottom - (kPlanRows.top - kHeadingRise - 28));
  layout.height = kChartHeight + layout.shift;
  layout.lot_size = params.N;
  layout.k_max = chart_k_limit(params, points);
  const int k_max = layout.k_max;

  PanelLayout plan_panel;
  plan_panel.frame = plot_area(kPlanRows);
  if (plan.last_sample_size() > 0) {
    // Sample sizes 2..last shown and counts 0..top, each in the middle of
    // its cell.
    const int last = plan_shown_last(plan, points);
    const int top = plan_count_top(plan, last);
    plan_panel.x = Scale{1.5, kPlotLeft, last + 0.5, kPlotRight};
    plan_panel.y = Scale{-0.5, kPlanRows.bottom, top + 0.5, kPlanRows.top};
    plan_panel.first = 2;
    plan_panel.last = last;
    plan_panel.x_step = tick_step(last - 1, 10, 1);
    plan_panel.y_step = tick_step(top + 1, 6, 1);
  }
  layout.panels.push_back(plan_panel);

  // Every curve panel: k = 0..k_max across.
  auto curve_panel = [&](PanelKind kind, const Rows& rows, const Scale& y, double y_step) {
    layout.panels.push_back({kind, plot_area(rows),
                             Scale{0, kPlotLeft, static_cast<double>(k_max), kPlotRight}, y, 0,
                             k_max, tick_step(k_max, 10, 1), y_step});
  };
  curve_panel(PanelKind::kOc, kOcRows, Scale{0, kOcRows.bottom, 1, kOcRows.top}, 0.2);
  auto value_panel = [&](PanelKind kind, const Rows& rows, double OcPoint::*field) {
    const ValueAxis axis =
        value_axis(largest_shown(points, params.N, k_max, overlays, field), rows.top, rows.bottom);
    curve_panel(kind, rows, axis.scale, axis.step);
  };
  // The ASN panel shows the 99th percentile of the items inspected too.
  double most_items = largest_shown(points, params.N, k_max, overlays, &OcPoint::asn);
  for (const OcPoint& point : points) {
    if (point.k <= k_max) {
      most_items = std::max(most_items, static_cast<double>(point.decided_within[kLevel99]));
    }
  }
  const ValueAxis items = value_axis(most_items, kAsnRows.top, kAsnRows.bottom);
  curve_panel(PanelKind::kAsn, kAsnRows, items.scale, items.step);
  value_panel(PanelKind::kAoq, kAoqRows, &OcPoint::aoq);
  // Every lot's total inspection lies between 0 and N.
  curve_panel(PanelKind::kAti, kAtiRows,
              Scale{0, kAtiRows.bottom, static_cast<double>(params.N), kAtiRows.top},
              tick_step(params.N, 5, 1));
  place_y_titles(layout);
  return layout;
}

}  // namespace kestor
