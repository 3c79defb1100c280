#include "oc/chart/curve_panels.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "oc/chart/style.h"
#include "text/figure.h"
#include "text/format.h"

namespace kestor {

namespace {

using namespace chart_style;

/// Where a label beside a vertical mark at px goes: to its right, or to its
/// left where it would leave the plot. Returns its left edge; `width` gets
/// its estimated width.
double beside_left(const Frame& f, double px, const std::string& label, double& width) {
  width = Svg::key_width(label) - 18;
  return px + 6 + width > f.right() - 2 ? px - 6 - width : px + 6;
}

/// Writes a label at x beside a vertical mark, as beside_left() places it.
void beside(Svg& svg, const Frame& f, double px, double py, const std::string& label,
            const char* extra = kHalo) {
  double width = 0;
  const double left = beside_left(f, px, label, width);
  if (left < px) {
    svg.text(px - 6, py, label, "end", extra);
  } else {
    svg.text(px + 6, py, label, "start", extra);
  }
}

/// Dashed vertical lines at K1 and K2, labelled at the foot of the plot.
void hypothesis_lines(Svg& svg, const LotParameters& p, const Frame& f, const Scale& x) {
  const double x1 = x(p.K1);
  const double x2 = x(p.K2);
  svg.line(x1, f.y, x1, f.bottom(), kMarkLine, 1.2, "5,4");
  svg.line(x2, f.y, x2, f.bottom(), kMarkLine, 1.2, "5,4");
  // Labels that would overlap are stacked.
  const std::string label1 = formatted("K1 = %d", {p.K1});
  const std::string label2 = formatted("K2 = %d", {p.K2});
  double width1 = 0, width2 = 0;
  const double left1 = beside_left(f, x1 - 2, label1, width1);
  const double left2 = beside_left(f, x2 - 2, label2, width2);
  const bool crowded = left2 < left1 + width1 + 4 && left1 < left2 + width2 + 4;
  beside(svg, f, x1 - 2, f.bottom() - 6, label1);
  beside(svg, f, x2 - 2, f.bottom() - (crowded ? 22 : 6), label2);
}

/// The points of a curve of value(point) over the points with k <= k_max,
/// by rising k, as indices into `oc`. Where more than two values fall on one
/// pixel column only the first, smallest, largest and last of that column
/// are kept, which draws the same picture.
template <typename Value>
std::vector<std::size_t> kept_points(std::span<const OcPoint> oc, int k_max, const Scale& x,
                                     Value value) {
  std::vector<std::size_t> kept;
  auto add = [&](std::size_t i) { kept.push_back(i); };
  std::size_t count = 0;
  while (count < oc.size() && oc[count].k <= k_max) ++count;
  std::size_t i = 0;
  while (i < count) {
    const int column = static_cast<int>(std::floor(x(oc[i].k)));
    std::size_t end = i;
    while (end + 1 < count && static_cast<int>(std::floor(x(oc[end + 1].k))) == column) ++end;
    std::size_t lo = i, hi = i;
    for (std::size_t j = i; j <= end; ++j) {
      if (value(oc[j]) < value(oc[lo])) lo = j;
      if (value(oc[j]) > value(oc[hi])) hi = j;
    }
    add(i);
    if (std::min(lo, hi) != i) add(std::min(lo, hi));
    if (std::max(lo, hi) != i && std::max(lo, hi) != end) add(std::max(lo, hi));
    if (end != i) add(end);
    i = end + 1;
  }
  return kept;
}

/// Polyline points of value(point) for the points with k <= k_max, as
/// kept_points() keeps them.
template <typename Value>
std::string curve_points(std::span<const OcPoint> oc, int k_max, const Scale& x, const Scale& y,
                         Value value) {
  std::string points;
  for (const std::size_t i : kept_points(oc, k_max, x, value)) {
    points += formatted("%.2f,%.2f ", {x(oc[i].k), y(value(oc[i]))});
  }
  return points;
}

/// The further plans' curves of one field, each in its own colour and dash,
/// drawn against p = k/N on the first plan's k axis.
void overlay_curves(Svg& svg, const Curves& c, const Frame& f, const Scale& y,
                    double OcPoint::*field, bool same_lot_only = false) {
  for (std::size_t i = 0; i < c.overlays.size(); ++i) {
    const ChartOverlay& o = c.overlays[i];
    if (same_lot_only && o.lot_size != c.p.N) continue;
    const double span = static_cast<double>(c.k_max) * o.lot_size / c.p.N;
    const int k_max = std::min(o.lot_size, static_cast<int>(std::floor(span + 1e-9)));
    const Scale x{0, f.x, span, f.right()};
    svg.add(svg_polyline(
        curve_points(o.points, k_max, x, y, [&](const OcPoint& point) { return point.*field; }),
        overlay_color(i), 1.8, overlay_dash(i)));
  }
}

/// Where a label next to a point goes: inside the plot, above the foot's K
/// labels.
double label_y(const Frame& f, double py, double offset) {
  return std::clamp(py + offset, f.y + 16, f.bottom() - 30);
}

/// An open marker at the largest value and its label, inside the plot.
void mark_largest(Svg& svg, const PanelLayout& panel, int k, double value,
                  const std::string& label) {
  const Frame& f = panel.frame;
  const Scale& x = *panel.x;
  const Scale& y = *panel.y;
  svg.add(svg_marker(x(k), y(value), false, kCurve));
  const bool right_half = x(k) > (f.x + f.right()) / 2;
  const double py = std::clamp(y(value) - 10, f.y + 14, f.bottom() - 30);
  svg.text(x(k) + (right_half ? -10 : 10), py, label, right_half ? "end" : "start", kHalo);
}

constexpr const char* kKAxisTitle = "nonconforming items in the lot k; p = k/N below";

/// What the panels of one value against k share, in drawing order: the
/// heading, the key line, both axes, the K1 and K2 lines, `beneath` (SVG
/// elements under every curve), the further plans' curves and this plan's
/// curve of `field`.
void value_against_k(Svg& svg, const PanelLayout& panel, const Curves& c, const char* title,
                     const std::string& key, const char* axis, double OcPoint::*field,
                     bool same_lot_only = false, const std::string& beneath = {}) {
  const Frame& f = panel.frame;
  const Scale& x = *panel.x;
  const Scale& y = *panel.y;
  svg.heading(f, title);
  svg.text(f.x, f.y - kKeyRise, key, "start", " font-size=\"12\"");
  svg.y_axis(f, y, panel.y_step, axis, panel.y_title_x);
  svg.x_axis(f, x, panel.x_step, 0, kKAxisTitle, c.p.N);
  hypothesis_lines(svg, c.p, f, x);
  svg.add(beneath);
  overlay_curves(svg, c, f, y, field, same_lot_only);
  svg.add(svg_polyline(
      curve_points(c.points, c.k_max, x, y, [field](const OcPoint& point) { return point.*field; }),
      kCurve, 2.2));
}

constexpr const char* kDecidedBand = "#c6dbef";
constexpr const char* kDecided99 = "#08519c";
constexpr const char* kDecided99Dash = "6,3";

/// The points of a percentile's curve over `run`: those kept_points()
/// keeps, less those inside a stretch of one value, which the same
/// horizontal segment passes through. A percentile is a whole number, level
/// over many k on end.
std::vector<std::size_t> percentile_points(std::span<const OcPoint> run, int k_max, const Scale& x,
                                           std::size_t level) {
  auto value = [level](const OcPoint& point) { return point.decided_within[level]; };
  const std::vector<std::size_t> kept = kept_points(run, k_max, x, value);
  std::vector<std::size_t> out;
  for (std::size_t j = 0; j < kept.size(); ++j) {
    const bool inside = j > 0 && j + 1 < kept.size() &&
                        value(run[kept[j - 1]]) == value(run[kept[j]]) &&
                        value(run[kept[j + 1]]) == value(run[kept[j]]);
    if (!inside) out.push_back(kept[j]);
  }
  return out;
}

/// The items by which lots are decided, under the ASN curve: the band from
/// the 50th to the 90th percentile and the line of the 99th, over each run
/// of points with k <= k_max whose three levels are reached.
std::string decided_band(const Curves& c, const Scale& x, const Scale& y) {
  std::string out;
  const std::span<const OcPoint> all(c.points);
  auto reached = [](const OcPoint& point) {
    return point.decided_within[kLevel50] != kNotReached &&
           point.decided_within[kLevel90] != kNotReached &&
           point.decided_within[kLevel99] != kNotReached;
  };
  std::size_t i = 0;
  while (i < all.size() && all[i].k <= c.k_max) {
    if (!reached(all[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < all.size() && all[end].k <= c.k_max && reached(all[end])) ++end;
    const std::span<const OcPoint> run = all.subspan(i, end - i);
    auto point = [&](std::size_t j, std::size_t level) {
      return formatted("%.2f,%.2f ", {x(run[j].k), y(run[j].decided_within[level])});
    };
    std::string outline;
    for (const std::size_t j : percentile_points(run, c.k_max, x, kLevel90)) {
      outline += point(j, kLevel90);
    }
    const std::vector<std::size_t> lower = percentile_points(run, c.k_max, x, kLevel50);
    for (auto j = lower.rbegin(); j != lower.rend(); ++j) outline += point(*j, kLevel50);
    out += "<polygon points=\"" + outline + "\" fill=\"" + kDecidedBand + "\" stroke=\"none\"/>\n";
    std::string line;
    for (const std::size_t j : percentile_points(run, c.k_max, x, kLevel99)) {
      line += point(j, kLevel99);
    }
    out += svg_polyline(line, kDecided99, 1.4, kDecided99Dash);
    i = end;
  }
  return out;
}

// Six colours and four dashes: twelve further plans before a style repeats.
constexpr const char* kOverlayColors[] = {"#d9730d", "#7b3fa0", "#2a9d8f",
                                          "#8c564b", "#c2185b", "#6b8e23"};
constexpr const char* kOverlayDashes[] = {"8,4", "3,3", "10,3,2,3", "1,3"};

}  // namespace

const char* overlay_color(std::size_t i) { return kOverlayColors[i % 6]; }
const char* overlay_dash(std::size_t i) { return kOverlayDashes[i % 4]; }

void oc_panel(Svg& svg, const PanelLayout& panel, const Curves& c) {
  const LotParameters& p = c.p;
  const std::vector<OcPoint>& points = c.points;
  const int k_max = c.k_max;
  const Frame& f = panel.frame;
  const Scale& x = *panel.x;
  const Scale& y = *panel.y;
  svg.heading(f, "Operating characteristic: P(accept) against k");
  svg.y_axis(f, y, panel.y_step, "P(accept)", panel.y_title_x);
  svg.x_axis(f, x, panel.x_step, 0, kKAxisTitle, p.N);
  hypothesis_lines(svg, p, f, x);

  bool undecided = false;
  for (const OcPoint& point : points) {
    undecided = undecided || (point.k <= k_max && point.p_undecided > 1e-9);
  }
  if (undecided) {
    svg.add(svg_polyline(
        curve_points(points, k_max, x, y, [](const OcPoint& point) { return point.p_undecided; }),
        "#888888", 1.6, "6,3"));
  }
  overlay_curves(svg, c, f, y, &OcPoint::p_accept);
  svg.add(svg_polyline(
      curve_points(points, k_max, x, y, [](const OcPoint& point) { return point.p_accept; }),
      kCurve, 2.2));
  const OcPoint& at_k1 = oc_point_at(points, p.K1);
  const OcPoint& at_k2 = oc_point_at(points, p.K2);

  // Nominal risks: 1-alpha at K1 and beta at K2, each beside the actual value.
  const double x1 = x(p.K1), x2 = x(p.K2);
  const double nominal1 = y(p.one_minus_alpha), nominal2 = y(p.beta);
  const double actual1 = y(at_k1.p_accept), actual2 = y(at_k2.p_accept);
  svg.line(f.x, nominal1, x1, nominal1, kAcceptLine, 1, "2,3");
  svg.line(f.x, nominal2, x2, nominal2, kRejectLine, 1, "2,3");
  svg.add(svg_marker(x1, nominal1, false, kAcceptLine));
  svg.add(svg_marker(x2, nominal2, false, kRejectLine));
  svg.add(svg_marker(x1, actual1, true, kCurve));
  svg.add(svg_marker(x2, actual2, true, kCurve));
  // The figures go where no curve passes on the right half: near the top, in
  // the middle or near the bottom.
  double box_y = f.y + 24;
  for (const double band_top : {0.97, 0.62, 0.27}) {
    bool free = true;
    for (const OcPoint& point : points) {
      if (point.k < int64_t{k_max} * 2 / 5 || point.k > k_max) continue;
      for (const double v : {point.p_accept, undecided ? point.p_undecided : -1.0}) {
        if (v <= band_top && v >= band_top - 0.24) free = false;
      }
    }
    if (free) {
      box_y = y(band_top) + 16;
      break;
    }
  }
  // A risk worse than asked: a red ring round the actual value, however
  // close to the nominal square it sits, and the excess beside it.
  const std::string red_halo = std::string(kHalo) + " fill=\"" + kShortfall + "\"";
  auto shortfall = [&](double px, double py, double offset, const std::string& label) {
    svg.add(
        formatted("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"9\" fill=\"none\" stroke=\"%s\" "
                  "stroke-width=\"2\"/>\n",
                  {px, py, kShortfall}));
    // Clear of the figures, which stand right-aligned in three lines.
    double ly = label_y(f, py, offset);
    if (ly > box_y - 18 && ly < box_y + 36 + 18) ly = box_y + 36 + 20;
    beside(svg, f, px + 6, ly, label, red_halo.c_str());
  };
  if (c.verdict.alpha_worse) {
    shortfall(x1, actual1, 24,
              formatted("alpha %.4g worse than %s by %.2g",
                        {c.verdict.actual_alpha, chart_number(p.alpha).c_str(),
                         c.verdict.actual_alpha - p.alpha}));
  }
  if (c.verdict.beta_worse) {
    shortfall(x2, actual2, -14,
              formatted("beta %.4g worse than %s by %.2g",
                        {c.verdict.actual_beta, chart_number(p.beta).c_str(),
                         c.verdict.actual_beta - p.beta}));
  }

  const double box_x = f.right() - 12;
  svg.text(box_x, box_y,
           formatted("at K1 = %d: nominal 1-alpha %s, actual P(accept) %.4f",
                     {p.K1, chart_number(p.one_minus_alpha).c_str(), at_k1.p_accept}),
           "end", kHalo);
  svg.text(box_x, box_y + 18,
           formatted("at K2 = %d: nominal beta %s, actual P(accept) %.4f",
                     {p.K2, chart_number(p.beta).c_str(), at_k2.p_accept}),
           "end", c.verdict.beta_worse ? red_halo.c_str() : kHalo);
  svg.text(box_x, box_y + 36, formatted("actual alpha = P(reject | K1) = %.4f", {at_k1.p_reject}),
           "end", c.verdict.alpha_worse ? red_halo.c_str() : kHalo);

  double key_x = f.x;
  const double key_y = f.y - kKeyRise;
  key_x = svg.line_key(key_x, key_y, kCurve, nullptr, "P(accept)");
  if (undecided) key_x = svg.line_key(key_x, key_y, "#888888", "6,3", "P(undecided)");
  svg.add(svg_marker(key_x + 5, key_y - 4, false, kAcceptLine));
  svg.add(svg_marker(key_x + 17, key_y - 4, false, kRejectLine));
  const std::string nominal = "nominal 1-alpha at K1, beta at K2";
  svg.text(key_x + 27, key_y, nominal, "start", " font-size=\"12\"");
  key_x += 27 + Svg::key_width(nominal);
  svg.add(svg_marker(key_x + 5, key_y - 4, true, kCurve));
  svg.text(key_x + 14, key_y, "actual", "start", " font-size=\"12\"");
  key_x += 14 + Svg::key_width("actual");
  if (!c.verdict.meets()) {
    svg.add(
        formatted("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"6\" fill=\"none\" stroke=\"%s\" "
                  "stroke-width=\"2\"/>\n",
                  {key_x + 5, key_y - 4, kShortfall}));
    svg.text(key_x + 16, key_y, "worse than asked", "start", " font-size=\"12\"");
  }
  svg.frame(f);
}

void asn_panel(Svg& svg, const PanelLayout& panel, const Curves& c) {
  const LotParameters& p = c.p;
  const OcSummary& summary = c.summary;
  const Scale& x = *panel.x;
  const Scale& y = *panel.y;
  const std::string key =
      formatted("ASN at K1: %.2f, at K2: %.2f; largest %.2f at k = %d.",
                {summary.asn_k1, summary.asn_k2, summary.max_asn, summary.max_asn_k});
  value_against_k(svg, panel, c, "Average sample number: items inspected until the decision", key,
                  "ASN", &OcPoint::asn, false, decided_band(c, x, y));
  // The band's keys after the ASN's figures, or at the heading's end where
  // they would run past the plot.
  const char* band_label = "50 to 90 % decided";
  const char* line_label = "99 % decided";
  const double keys = 19 + Svg::key_width(band_label) + 27 + Svg::key_width(line_label);
  double key_x = panel.frame.x + Svg::key_width(key);
  double key_y = panel.frame.y - kKeyRise;
  if (key_x + keys > kPlotRight + 18) {
    key_x = kPlotRight + 18 - keys;
    key_y = panel.frame.y - kHeadingRise;
  }
  key_x = svg.swatch(key_x, key_y, kDecidedBand, band_label);
  svg.line_key(key_x, key_y, kDecided99, kDecided99Dash, line_label);
  for (const int k : {static_cast<int>(p.K1), static_cast<int>(p.K2)}) {
    svg.add(svg_marker(x(k), y(oc_point_at(c.points, k).asn), true, kCurve));
  }
  if (summary.max_asn > 0 && summary.max_asn_k <= c.k_max) {
    mark_largest(svg, panel, summary.max_asn_k, summary.max_asn,
                 formatted("largest ASN %.2f at k = %d", {summary.max_asn, summary.max_asn_k}));
  }
  svg.frame(panel.frame);
}

void aoq_panel(Svg& svg, const PanelLayout& panel, const Curves& c) {
  const LotParameters& p = c.p;
  const OcSummary& summary = c.summary;
  const Frame& f = panel.frame;
  const Scale& y = *panel.y;
  value_against_k(svg, panel, c,
                  "Average outgoing quality under rectifying inspection: AOQ against k",
                  "Rejected lots are inspected in full and cleared; AOQ = E[nonconforming left in "
                  "accepted lots] / N.",
                  "AOQ", &OcPoint::aoq);
  if (summary.aoql > 0) {
    const double py = y(summary.aoql);
    svg.line(f.x, py, f.right(), py, kMarkLine, 1, "2,3");
    if (summary.aoql_k <= c.k_max) {
      mark_largest(svg, panel, summary.aoql_k, summary.aoql,
                   formatted("AOQL %s at k = %d (p = %.3g)",
                             {figure_text(summary.aoql, 5).c_str(), summary.aoql_k,
                              static_cast<double>(summary.aoql_k) / p.N}));
    }
  } else {
    svg.text((f.x + f.right()) / 2, (f.y + f.bottom()) / 2,
             "No lot is ever accepted with a nonconforming item left: the AOQ is 0 throughout.",
             "middle", kHalo);
  }
  svg.frame(f);
}

void ati_panel(Svg& svg, const PanelLayout& panel, const Curves& c) {
  const LotParameters& p = c.p;
  const Scale& x = *panel.x;
  const Scale& y = *panel.y;
  value_against_k(
      svg, panel, c, "Average total inspection: items inspected per lot, all N when rejected",
      formatted("ATI at K1: %.2f, at K2: %.2f of N = %d; undecided lots count N.",
                {oc_point_at(c.points, p.K1).ati, oc_point_at(c.points, p.K2).ati, p.N}),
      "ATI", &OcPoint::ati, true);
  for (const int k : {static_cast<int>(p.K1), static_cast<int>(p.K2)}) {
    svg.add(svg_marker(x(k), y(oc_point_at(c.points, k).ati), true, kCurve));
  }
  svg.frame(panel.frame);
}

}  // namespace kestor
