// SVG chart: three panels stacked, each with its own axes.
#include "oc/oc_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/verdict.h"
#include "oc/oc_summary.h"
#include "oc/verdict_text.h"
#include "text/format.h"

namespace kestor {

namespace {

constexpr double kWidth = 900;
constexpr double kLeft = 84;    // plot area's left edge
constexpr double kRight = 860;  // plot area's right edge
// Each panel: its heading 28 pixels above the plot area, its key 10 above.
// Above the plot areas: the title, four lines of figures and the legend.
constexpr double kPlanTop = 190, kPlanBottom = 420;
// The curve panels, each 112 pixels below the one above: its axis labels, k
// and p = k/N, and the axis title take 52 of them.
constexpr double kOcTop = 532, kOcBottom = 782;
constexpr double kAsnTop = 894, kAsnBottom = 1094;
constexpr double kAoqTop = 1206, kAoqBottom = 1406;
constexpr double kAtiTop = 1518, kAtiBottom = 1718;
constexpr double kHeight = 1790;
constexpr double kHeadingRise = 28;
constexpr double kKeyRise = 10;
/// White outline behind annotations that may cross a curve or a grid line.
constexpr const char* kHalo =
    " font-size=\"12\" stroke=\"white\" stroke-width=\"3.5\" paint-order=\"stroke\"";

constexpr const char* kAcceptFill = "#cfe8cf";
constexpr const char* kContinueFill = "#fbeec2";
constexpr const char* kRejectFill = "#f4c7c3";
constexpr const char* kImpossibleFill = "#e6e6e6";
constexpr const char* kAcceptLine = "#1b7a1b";
constexpr const char* kRejectLine = "#b3261e";
constexpr const char* kCurve = "#1f5fa8";
constexpr const char* kMarkLine = "#555555";

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

/// A linear map from data values to pixels.
struct Scale {
  double lo, hi;  // data range
  double p0, p1;  // pixel range (p1 < p0 for a y axis)
  double operator()(double v) const { return p0 + (v - lo) / (hi - lo) * (p1 - p0); }
};

/// A step of 1, 2 or 5 times a power of ten that cuts `range` into about
/// `count` intervals; at least `floor`.
double tick_step(double range, int count, double floor) {
  const double raw = range / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= raw) break;
  }
  return std::max(step, floor);
}

std::string number(double v) {
  if (v == 0) return "0";  // never "-0"
  if (v == std::floor(v) && std::fabs(v) < 1e9) return formatted("%.0f", {v});
  return formatted("%g", {v});
}

class Svg {
 public:
  void add(const std::string& text) { out_ += text; }

  void text(double x, double y, const std::string& s, const char* anchor = "start",
            const char* extra = "") {
    out_ += formatted("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\"%s>", {x, y, anchor, extra});
    out_ += escaped(s);
    out_ += "</text>\n";
  }

  void line(double x1, double y1, double x2, double y2, const char* stroke, double width,
            const char* dash = nullptr) {
    out_ += formatted(
        "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
        "stroke-width=\"%.2f\"",
        {x1, y1, x2, y2, stroke, width});
    if (dash != nullptr) out_ += formatted(" stroke-dasharray=\"%s\"", {dash});
    out_ += "/>\n";
  }

  /// Horizontal grid lines and labels of a y axis.
  void y_axis(const Scale& y, double step, const std::string& label, double top, double bottom) {
    for (double v = std::ceil(y.lo / step) * step; v <= y.hi + 1e-9 * step; v += step) {
      const double py = y(v);
      line(kLeft, py, kRight, py, "#dddddd", 1);
      text(kLeft - 6, py + 4, number(v), "end");
    }
    text(22, (top + bottom) / 2, label, "middle",
         formatted(" transform=\"rotate(-90 22 %.1f)\"", {(top + bottom) / 2}).c_str());
  }

  /// Vertical grid lines and labels of an x axis; ticks at multiples of step
  /// from `first` on. With a lot size, each tick k also shows p = k/N
  /// under it.
  void x_axis(const Scale& x, double step, double first, const std::string& label, double top,
              double bottom, int lot_size = 0) {
    for (double v = std::ceil(first / step) * step; v <= x.hi + 1e-9 * step; v += step) {
      if (v < x.lo) continue;
      const double px = x(v);
      line(px, top, px, bottom, "#dddddd", 1);
      text(px, bottom + 16, number(v), "middle");
      if (lot_size > 0) {
        text(px, bottom + 30, formatted("%.3g", {v / lot_size}), "middle",
             " font-size=\"11\" fill=\"#666666\"");
      }
    }
    text((kLeft + kRight) / 2, bottom + (lot_size > 0 ? 48 : 36), label, "middle");
  }

  void frame(double top, double bottom) {
    out_ += formatted(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
        "stroke=\"#888888\" stroke-width=\"1\"/>\n",
        {kLeft, top, kRight - kLeft, bottom - top});
  }

  /// A filled box and its label; returns where the next key may start.
  double swatch(double x, double y, const char* fill, const std::string& label) {
    out_ += formatted(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"10\" fill=\"%s\" "
        "stroke=\"#888888\" stroke-width=\"0.5\"/>\n",
        {x, y - 9, fill});
    text(x + 19, y, label, "start", " font-size=\"12\"");
    return x + 19 + key_width(label);
  }

  /// A line sample and its label; returns where the next key may start.
  double line_key(double x, double y, const char* stroke, const char* dash,
                  const std::string& label) {
    line(x, y - 4, x + 22, y - 4, stroke, 2, dash);
    text(x + 27, y, label, "start", " font-size=\"12\"");
    return x + 27 + key_width(label);
  }

  /// Room for a key's label at 12 pixels, with a gap after it.
  static double key_width(const std::string& label) { return 7.0 * label.size() + 18; }

  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

/// The plan panel's picture of a run of sample sizes first..last over which
/// nothing it draws changes: the plan's numbers and the highest count the
/// panel shows. The panel is drawn from these runs, never sample size by
/// sample size, so a plan of a large lot costs its steps, not its length.
struct Column {
  int32_t first = 0;
  int32_t last = 0;
  double ceiling = 0;        ///< Top of the counts that can occur, min(n, top) + 0.5.
  double accept_top = 0;     ///< Top of the accept zone.
  double reject_bottom = 0;  ///< Bottom of the reject zone.
  double accept_level = 0;   ///< The acceptance number's line, where has_accept.
  double reject_level = 0;   ///< The rejection number's line, where has_reject.
  bool has_accept = false;
  bool has_reject = false;
};

/// Fills, for each column, the band from lower(column) to upper(column)
/// (data units; nothing where lower >= upper) as one path of rectangles,
/// neighbouring columns with equal bands merged.
template <typename Lower, typename Upper>
std::string band_path(const std::vector<Column>& columns, Lower lower, Upper upper, const Scale& x,
                      const Scale& y, const char* fill) {
  std::string d;
  std::size_t i = 0;
  while (i < columns.size()) {
    const double low = lower(columns[i]);
    const double high = upper(columns[i]);
    if (low >= high) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end + 1 < columns.size() && lower(columns[end + 1]) == low &&
           upper(columns[end + 1]) == high) {
      ++end;
    }
    d += formatted("M%.2f %.2fH%.2fV%.2fH%.2fZ",
                   {x(columns[i].first - 0.5), y(low), x(columns[end].last + 0.5), y(high),
                    x(columns[i].first - 0.5)});
    i = end + 1;
  }
  if (d.empty()) return {};
  return "<path d=\"" + d + "\" fill=\"" + fill + "\" stroke=\"none\"/>\n";
}

/// A step line at level(column) for the columns that have one (has(column)).
template <typename Level, typename Has>
std::string step_path(const std::vector<Column>& columns, Level level, Has has, const Scale& x,
                      const Scale& y, const char* stroke) {
  std::string d;
  bool open = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    if (!has(c)) continue;
    if (!open) {
      d += formatted("M%.2f %.2f", {x(c.first - 0.5), y(level(c))});
      open = true;
    }
    // Runs of one level become one horizontal segment; a gap in the line or
    // the last sample size ends it.
    const bool ends = i + 1 == columns.size() || !has(columns[i + 1]);
    if (ends || level(columns[i + 1]) != level(c)) {
      d += formatted("H%.2f", {x(c.last + 0.5)});
      if (!ends) d += formatted("V%.2f", {y(level(columns[i + 1]))});
    }
    if (ends) open = false;
  }
  if (d.empty()) return {};
  return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + stroke +
         "\" stroke-width=\"2\" stroke-linejoin=\"miter\"/>\n";
}

/// Polyline points of value(point) for the points with k <= k_max, by
/// rising k. Where more than two values fall on one pixel column only the
/// first, smallest, largest and last of that column are kept, which draws the
/// same picture.
template <typename Value>
std::string curve_points(const std::vector<OcPoint>& oc, int k_max, const Scale& x, const Scale& y,
                         Value value) {
  std::string points;
  auto add = [&](std::size_t i) {
    points += formatted("%.2f,%.2f ", {x(oc[i].k), y(value(oc[i]))});
  };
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
  return points;
}

std::string polyline(const std::string& points, const char* stroke, double width,
                     const char* dash = nullptr) {
  std::string s =
      formatted("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\"", {stroke, width});
  if (dash != nullptr) s += formatted(" stroke-dasharray=\"%s\"", {dash});
  s += " stroke-linejoin=\"round\" points=\"" + points + "\"/>\n";
  return s;
}

std::string marker(double px, double py, bool filled, const char* color) {
  if (filled) {
    return formatted("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4.5\" fill=\"%s\"/>\n", {px, py, color});
  }
  return formatted(
      "<rect x=\"%.2f\" y=\"%.2f\" width=\"9\" height=\"9\" fill=\"white\" stroke=\"%s\" "
      "stroke-width=\"2\"/>\n",
      {px - 4.5, py - 4.5, color});
}

std::string short_outcome(const PlanDesign& design) {
  const int last = design.plan.last_sample_size();
  switch (design.end) {
    case DesignEnd::kComplete: {
      const PlanRow step = design.plan.last_row();
      return formatted("The plan closes at sample size %d (accept d <= %d, reject d >= %d).",
                       {FormatArg::wide(last), FormatArg::wide(*step.acceptance),
                        FormatArg::wide(*step.rejection)});
    }
    case DesignEnd::kLotEnd:
      return formatted("The plan does not close by sample size %d, the whole lot.",
                       {FormatArg::wide(last)});
    case DesignEnd::kExhausted:
      if (last == 0) {
        return formatted(
            "The plan search ran out of capacity at sample size %d: no sample size judged.",
            {FormatArg::wide(design.abort_sample_size)});
      }
      return formatted(
          "The plan search ran out of capacity at sample size %d: the plan covers sample sizes "
          "2 to %d.",
          {FormatArg::wide(design.abort_sample_size), FormatArg::wide(last)});
  }
  return {};
}

void heading(Svg& svg, double top, const std::string& text) {
  svg.text(kLeft, top - kHeadingRise, text, "start", " font-weight=\"bold\"");
}

void plan_panel(Svg& svg, const PlanDesign& design) {
  const SamplingPlan& plan = design.plan;
  const int last = plan.last_sample_size();
  heading(svg, kPlanTop, "The plan: nonconforming items found d against items inspected n");
  if (last == 0) {
    svg.frame(kPlanTop, kPlanBottom);
    svg.text((kLeft + kRight) / 2, (kPlanTop + kPlanBottom) / 2,
             "No sample size was judged: every lot stays undecided.", "middle");
    return;
  }
  int max_acceptance = -1;
  int max_rejection = -1;
  for (const PlanRow& s : plan.steps()) {
    max_acceptance = std::max(max_acceptance, s.acceptance.value_or(-1));
    max_rejection = std::max(max_rejection, s.rejection.value_or(-1));
  }
  // Room for one row of the reject zone above the highest rejection number
  // and the continue zone above the highest acceptance number; no count
  // exceeds the largest sample size.
  int top = std::max({max_rejection + 1, max_acceptance + 2, 2});
  top = std::min(top, last);
  const Scale x{1.5, last + 0.5, kLeft, kRight};
  const Scale y{-0.5, top + 0.5, kPlanBottom, kPlanTop};

  // A column for each step of the plan, split where the highest count that
  // can occur, n, still rises below the top of the panel. A plan longer than
  // twice the plot's width in pixels is thinned to one column per pixel,
  // each with the numbers of the last sample size in it: the picture is the
  // same to within a pixel, and its size no longer grows with the plan.
  const bool thin = last - 1 > 2 * (kRight - kLeft);
  auto pixel = [&](int64_t n) {
    return static_cast<int64_t>(std::floor(x(static_cast<double>(n))));
  };
  std::vector<Column> columns;
  const std::vector<PlanRow>& steps = plan.steps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PlanRow& s = steps[i];
    const int64_t step_last = i + 1 < steps.size() ? steps[i + 1].n - 1 : last;
    const int acceptance = s.acceptance.value_or(-1);
    for (int64_t first = s.n; first <= step_last;) {
      Column c;
      c.first = static_cast<int32_t>(first);
      c.last = static_cast<int32_t>(first < top ? std::min(first, step_last) : step_last);
      // Count d fills the cell from d - 0.5 to d + 0.5; counts above n cannot occur.
      c.ceiling = static_cast<double>(std::min<int64_t>(first, top)) + 0.5;
      c.accept_top = std::min(acceptance + 0.5, c.ceiling);
      const int first_reject = s.rejection ? std::max(*s.rejection, acceptance + 1) : top + 1;
      c.reject_bottom = std::min(std::max(first_reject - 0.5, c.accept_top), c.ceiling);
      c.has_accept = s.acceptance.has_value();
      c.accept_level = acceptance + 0.5;
      c.has_reject = s.rejection && *s.rejection - 0.5 < top + 0.5;
      c.reject_level = s.rejection.value_or(0) - 0.5;
      first = int64_t{c.last} + 1;
      if (thin && !columns.empty() && pixel(columns.back().first) == pixel(c.first)) {
        c.first = columns.back().first;
        columns.back() = c;
      } else {
        columns.push_back(c);
      }
    }
  }
  const double impossible_top = top + 0.5;
  svg.add(band_path(
      columns, [](const Column&) { return -0.5; }, [](const Column& c) { return c.accept_top; }, x,
      y, kAcceptFill));
  svg.add(band_path(
      columns, [](const Column& c) { return c.accept_top; },
      [](const Column& c) { return c.reject_bottom; }, x, y, kContinueFill));
  svg.add(band_path(
      columns, [](const Column& c) { return c.reject_bottom; },
      [](const Column& c) { return c.ceiling; }, x, y, kRejectFill));
  svg.add(band_path(
      columns, [](const Column& c) { return c.ceiling; },
      [&](const Column&) { return impossible_top; }, x, y, kImpossibleFill));

  const double y_step = tick_step(top + 1, 6, 1);
  svg.y_axis(y, y_step, "nonconforming found d", kPlanTop, kPlanBottom);
  const double x_step = tick_step(last - 1, 10, 1);
  svg.x_axis(x, x_step, 2, "sample size n (items inspected)", kPlanTop, kPlanBottom);
  svg.add(step_path(
      columns, [](const Column& c) { return c.accept_level; },
      [](const Column& c) { return c.has_accept; }, x, y, kAcceptLine));
  svg.add(step_path(
      columns, [](const Column& c) { return c.reject_level; },
      [](const Column& c) { return c.has_reject; }, x, y, kRejectLine));
  svg.frame(kPlanTop, kPlanBottom);

  double key_x = kLeft;
  const double key_y = kPlanTop - kKeyRise;
  key_x = svg.swatch(key_x, key_y, kAcceptFill, "accept");
  key_x = svg.swatch(key_x, key_y, kContinueFill, "continue");
  key_x = svg.swatch(key_x, key_y, kRejectFill, "reject");
  key_x = svg.swatch(key_x, key_y, kImpossibleFill, "impossible (d > n)");
  key_x = svg.line_key(key_x, key_y, kAcceptLine, nullptr, "acceptance number");
  svg.line_key(key_x, key_y, kRejectLine, nullptr, "rejection number");
}

/// What the curve panels draw.
struct Curves {
  const LotParameters& p;
  const std::vector<OcPoint>& points;
  int k_max;
  const std::vector<ChartOverlay>& overlays;
  OcSummary summary;
  RiskVerdict verdict;
};

// Six colours and four dashes: twelve further plans before a style repeats.
constexpr const char* kOverlayColors[] = {"#d9730d", "#7b3fa0", "#2a9d8f",
                                          "#8c564b", "#c2185b", "#6b8e23"};
constexpr const char* kOverlayDashes[] = {"8,4", "3,3", "10,3,2,3", "1,3"};
const char* overlay_color(std::size_t i) { return kOverlayColors[i % 6]; }
const char* overlay_dash(std::size_t i) { return kOverlayDashes[i % 4]; }
constexpr const char* kShortfall = "#d01c1c";

/// Where a label beside a vertical mark at px goes: to its right, or to its
/// left where it would leave the plot. Returns its left edge; `width` gets
/// its estimated width.
double beside_left(double px, const std::string& label, double& width) {
  width = Svg::key_width(label) - 18;
  return px + 6 + width > kRight - 2 ? px - 6 - width : px + 6;
}

/// Writes a label at x beside a vertical mark, as beside_left() places it.
void beside(Svg& svg, double px, double py, const std::string& label, const char* extra = kHalo) {
  double width = 0;
  const double left = beside_left(px, label, width);
  if (left < px) {
    svg.text(px - 6, py, label, "end", extra);
  } else {
    svg.text(px + 6, py, label, "start", extra);
  }
}

/// Dashed vertical lines at K1 and K2, labelled at the foot of the plot.
void hypothesis_lines(Svg& svg, const LotParameters& p, const Scale& x, double top, double bottom) {
  const double x1 = x(p.K1);
  const double x2 = x(p.K2);
  svg.line(x1, top, x1, bottom, kMarkLine, 1.2, "5,4");
  svg.line(x2, top, x2, bottom, kMarkLine, 1.2, "5,4");
  // Labels that would overlap are stacked.
  const std::string label1 = formatted("K1 = %d", {FormatArg::wide(p.K1)});
  const std::string label2 = formatted("K2 = %d", {FormatArg::wide(p.K2)});
  double width1 = 0, width2 = 0;
  const double left1 = beside_left(x1 - 2, label1, width1);
  const double left2 = beside_left(x2 - 2, label2, width2);
  const bool crowded = left2 < left1 + width1 + 4 && left1 < left2 + width2 + 4;
  beside(svg, x1 - 2, bottom - 6, label1);
  beside(svg, x2 - 2, bottom - (crowded ? 22 : 6), label2);
}

/// The further plans' curves of one field, each in its own colour and dash,
/// drawn against p = k/N on the first plan's k axis.
void overlay_curves(Svg& svg, const Curves& c, const Scale& y, double OcPoint::*field,
                    bool same_lot_only = false) {
  for (std::size_t i = 0; i < c.overlays.size(); ++i) {
    const ChartOverlay& o = c.overlays[i];
    if (same_lot_only && o.lot_size != c.p.N) continue;
    const double span = static_cast<double>(c.k_max) * o.lot_size / c.p.N;
    const int k_max = std::min(o.lot_size, static_cast<int>(std::floor(span + 1e-9)));
    const Scale x{0, span, kLeft, kRight};
    svg.add(polyline(
        curve_points(o.points, k_max, x, y, [&](const OcPoint& point) { return point.*field; }),
        overlay_color(i), 1.8, overlay_dash(i)));
  }
}

/// The largest value of a field over the curves shown.
double largest_shown(const Curves& c, double OcPoint::*field, bool same_lot_only = false) {
  double largest = 0;
  for (const OcPoint& point : c.points) {
    if (point.k <= c.k_max) largest = std::max(largest, point.*field);
  }
  for (const ChartOverlay& o : c.overlays) {
    if (same_lot_only && o.lot_size != c.p.N) continue;
    const int64_t k_max = std::min<int64_t>(o.lot_size, int64_t{c.k_max} * o.lot_size / c.p.N);
    for (const OcPoint& point : o.points) {
      if (point.k <= k_max) largest = std::max(largest, point.*field);
    }
  }
  return largest;
}

/// Where a label next to a point goes: inside the plot, above the foot's K
/// labels.
double label_y(double py, double offset, double top, double bottom) {
  return std::clamp(py + offset, top + 16, bottom - 30);
}

void oc_panel(Svg& svg, const Curves& c) {
  const LotParameters& p = c.p;
  const std::vector<OcPoint>& points = c.points;
  const int k_max = c.k_max;
  const Scale x{0, static_cast<double>(k_max), kLeft, kRight};
  const Scale y{0, 1, kOcBottom, kOcTop};
  heading(svg, kOcTop, "Operating characteristic: P(accept) against k");
  svg.y_axis(y, 0.2, "P(accept)", kOcTop, kOcBottom);
  svg.x_axis(x, tick_step(k_max, 10, 1), 0, "nonconforming items in the lot k; p = k/N below",
             kOcTop, kOcBottom, p.N);
  hypothesis_lines(svg, p, x, kOcTop, kOcBottom);

  bool undecided = false;
  for (const OcPoint& point : points) {
    undecided = undecided || (point.k <= k_max && point.p_undecided > 1e-9);
  }
  if (undecided) {
    svg.add(polyline(
        curve_points(points, k_max, x, y, [](const OcPoint& point) { return point.p_undecided; }),
        "#888888", 1.6, "6,3"));
  }
  overlay_curves(svg, c, y, &OcPoint::p_accept);
  svg.add(polyline(
      curve_points(points, k_max, x, y, [](const OcPoint& point) { return point.p_accept; }),
      kCurve, 2.2));
  const OcPoint& at_k1 = oc_point_at(points, p.K1);
  const OcPoint& at_k2 = oc_point_at(points, p.K2);

  // Nominal risks: 1-alpha at K1 and beta at K2, each beside the actual value.
  const double x1 = x(p.K1), x2 = x(p.K2);
  const double nominal1 = y(p.one_minus_alpha), nominal2 = y(p.beta);
  const double actual1 = y(at_k1.p_accept), actual2 = y(at_k2.p_accept);
  svg.line(kLeft, nominal1, x1, nominal1, kAcceptLine, 1, "2,3");
  svg.line(kLeft, nominal2, x2, nominal2, kRejectLine, 1, "2,3");
  svg.add(marker(x1, nominal1, false, kAcceptLine));
  svg.add(marker(x2, nominal2, false, kRejectLine));
  svg.add(marker(x1, actual1, true, kCurve));
  svg.add(marker(x2, actual2, true, kCurve));
  // The figures go where no curve passes on the right half: near the top, in
  // the middle or near the bottom.
  double box_y = kOcTop + 24;
  for (const double band_top : {0.97, 0.62, 0.27}) {
    bool free = true;
    for (const OcPoint& point : points) {
      if (point.k < k_max * 2 / 5 || point.k > k_max) continue;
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
    double ly = label_y(py, offset, kOcTop, kOcBottom);
    if (ly > box_y - 18 && ly < box_y + 36 + 18) ly = box_y + 36 + 20;
    beside(svg, px + 6, ly, label, red_halo.c_str());
  };
  if (c.verdict.alpha_worse) {
    shortfall(x1, actual1, 24,
              formatted("alpha %.4g worse than %s by %.2g",
                        {c.verdict.actual_alpha, number(p.alpha).c_str(),
                         c.verdict.actual_alpha - p.alpha}));
  }
  if (c.verdict.beta_worse) {
    shortfall(
        x2, actual2, -14,
        formatted("beta %.4g worse than %s by %.2g",
                  {c.verdict.actual_beta, number(p.beta).c_str(), c.verdict.actual_beta - p.beta}));
  }

  const double box_x = kRight - 12;
  svg.text(box_x, box_y,
           formatted("at K1 = %d: nominal 1-alpha %s, actual P(accept) %.4f",
                     {FormatArg::wide(p.K1), number(p.one_minus_alpha).c_str(), at_k1.p_accept}),
           "end", kHalo);
  svg.text(box_x, box_y + 18,
           formatted("at K2 = %d: nominal beta %s, actual P(accept) %.4f",
                     {FormatArg::wide(p.K2), number(p.beta).c_str(), at_k2.p_accept}),
           "end", c.verdict.beta_worse ? red_halo.c_str() : kHalo);
  svg.text(box_x, box_y + 36, formatted("actual alpha = P(reject | K1) = %.4f", {at_k1.p_reject}),
           "end", c.verdict.alpha_worse ? red_halo.c_str() : kHalo);

  double key_x = kLeft;
  const double key_y = kOcTop - kKeyRise;
  key_x = svg.line_key(key_x, key_y, kCurve, nullptr, "P(accept)");
  if (undecided) key_x = svg.line_key(key_x, key_y, "#888888", "6,3", "P(undecided)");
  svg.add(marker(key_x + 5, key_y - 4, false, kAcceptLine));
  svg.add(marker(key_x + 17, key_y - 4, false, kRejectLine));
  const std::string nominal = "nominal 1-alpha at K1, beta at K2";
  svg.text(key_x + 27, key_y, nominal, "start", " font-size=\"12\"");
  key_x += 27 + Svg::key_width(nominal);
  svg.add(marker(key_x + 5, key_y - 4, true, kCurve));
  svg.text(key_x + 14, key_y, "actual", "start", " font-size=\"12\"");
  key_x += 14 + Svg::key_width("actual");
  if (!c.verdict.meets()) {
    svg.add(
        formatted("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"6\" fill=\"none\" stroke=\"%s\" "
                  "stroke-width=\"2\"/>\n",
                  {key_x + 5, key_y - 4, kShortfall}));
    svg.text(key_x + 16, key_y, "worse than asked", "start", " font-size=\"12\"");
  }
  svg.frame(kOcTop, kOcBottom);
}

/// A y axis from 0 with room above `largest`.
Scale value_axis(double largest, double top, double bottom, double& step) {
  const double range = largest > 0 ? largest : 1.0;
  step = tick_step(range, 5, 0);
  const double y_top = std::max(step, std::ceil(range * 1.12 / step) * step);
  return Scale{0, y_top, bottom, top};
}

/// An open marker at the largest value and its label, inside the plot.
void mark_largest(Svg& svg, const Scale& x, const Scale& y, int k, double value,
                  const std::string& label, double top, double bottom) {
  svg.add(marker(x(k), y(value), false, kCurve));
  const bool right_half = x(k) > (kLeft + kRight) / 2;
  const double py = std::clamp(y(value) - 10, top + 14, bottom - 30);
  svg.text(x(k) + (right_half ? -10 : 10), py, label, right_half ? "end" : "start", kHalo);
}

/// What the panels of one value against k share, in drawing order: the
/// heading, the key line, both axes, the K1 and K2 lines, the further plans'
/// curves and this plan's curve of `field`.
void value_against_k(Svg& svg, const Curves& c, double top, double bottom, const Scale& x,
                     const Scale& y, double y_step, const char* title, const std::string& key,
                     const char* axis, double OcPoint::*field, bool same_lot_only = false) {
  heading(svg, top, title);
  svg.text(kLeft, top - kKeyRise, key, "start", " font-size=\"12\"");
  svg.y_axis(y, y_step, axis, top, bottom);
  svg.x_axis(x, tick_step(c.k_max, 10, 1), 0, "nonconforming items in the lot k; p = k/N below",
             top, bottom, c.p.N);
  hypothesis_lines(svg, c.p, x, top, bottom);
  overlay_curves(svg, c, y, field, same_lot_only);
  svg.add(polyline(
      curve_points(c.points, c.k_max, x, y, [field](const OcPoint& point) { return point.*field; }),
      kCurve, 2.2));
}

void asn_panel(Svg& svg, const Curves& c) {
  const LotParameters& p = c.p;
  const std::vector<OcPoint>& points = c.points;
  const OcSummary& summary = c.summary;
  double step = 1;
  const Scale x{0, static_cast<double>(c.k_max), kLeft, kRight};
  const Scale y = value_axis(largest_shown(c, &OcPoint::asn), kAsnTop, kAsnBottom, step);
  value_against_k(svg, c, kAsnTop, kAsnBottom, x, y, step,
                  "Average sample number: items inspected until the decision",
                  formatted("ASN at K1: %.2f, at K2: %.2f; largest %.2f at k = %d.",
                            {summary.asn_k1, summary.asn_k2, summary.max_asn,
                             FormatArg::wide(summary.max_asn_k)}),
                  "ASN", &OcPoint::asn);
  for (const int k : {static_cast<int>(p.K1), static_cast<int>(p.K2)}) {
    svg.add(marker(x(k), y(oc_point_at(points, k).asn), true, kCurve));
  }
  if (summary.max_asn > 0 && summary.max_asn_k <= c.k_max) {
    mark_largest(svg, x, y, summary.max_asn_k, summary.max_asn,
                 formatted("largest ASN %.2f at k = %d",
                           {summary.max_asn, FormatArg::wide(summary.max_asn_k)}),
                 kAsnTop, kAsnBottom);
  }
  svg.frame(kAsnTop, kAsnBottom);
}

void aoq_panel(Svg& svg, const Curves& c) {
  const LotParameters& p = c.p;
  const OcSummary& summary = c.summary;
  double step = 1;
  const Scale x{0, static_cast<double>(c.k_max), kLeft, kRight};
  const Scale y = value_axis(largest_shown(c, &OcPoint::aoq), kAoqTop, kAoqBottom, step);
  value_against_k(svg, c, kAoqTop, kAoqBottom, x, y, step,
                  "Average outgoing quality under rectifying inspection: AOQ against k",
                  "Rejected lots are inspected in full and cleared; AOQ = E[nonconforming left in "
                  "accepted lots] / N.",
                  "AOQ", &OcPoint::aoq);
  if (summary.aoql > 0) {
    const double py = y(summary.aoql);
    svg.line(kLeft, py, kRight, py, kMarkLine, 1, "2,3");
    if (summary.aoql_k <= c.k_max) {
      mark_largest(svg, x, y, summary.aoql_k, summary.aoql,
                   formatted("AOQL %.5f at k = %d (p = %.3g)",
                             {summary.aoql, FormatArg::wide(summary.aoql_k),
                              static_cast<double>(summary.aoql_k) / p.N}),
                   kAoqTop, kAoqBottom);
    }
  } else {
    svg.text((kLeft + kRight) / 2, (kAoqTop + kAoqBottom) / 2,
             "No lot is ever accepted with a nonconforming item left: the AOQ is 0 throughout.",
             "middle", kHalo);
  }
  svg.frame(kAoqTop, kAoqBottom);
}

void ati_panel(Svg& svg, const Curves& c) {
  const LotParameters& p = c.p;
  const Scale x{0, static_cast<double>(c.k_max), kLeft, kRight};
  const Scale y{0, static_cast<double>(p.N), kAtiBottom, kAtiTop};
  value_against_k(svg, c, kAtiTop, kAtiBottom, x, y, tick_step(p.N, 5, 1),
                  "Average total inspection: items inspected per lot, all N when rejected",
                  formatted("ATI at K1: %.2f, at K2: %.2f of N = %d; undecided lots count N.",
                            {oc_point_at(c.points, p.K1).ati, oc_point_at(c.points, p.K2).ati,
                             FormatArg::wide(p.N)}),
                  "ATI", &OcPoint::ati, true);
  for (const int k : {static_cast<int>(p.K1), static_cast<int>(p.K2)}) {
    svg.add(marker(x(k), y(oc_point_at(c.points, k).ati), true, kCurve));
  }
  svg.frame(kAtiTop, kAtiBottom);
}

}  // namespace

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

std::string also_plan_name(const LotParameters& q) {
  return formatted("N = %d, K1 = %d, K2 = %d, %s/%s",
                   {FormatArg::wide(q.N), FormatArg::wide(q.K1), FormatArg::wide(q.K2),
                    number(q.one_minus_alpha).c_str(), number(q.one_minus_beta).c_str()});
}

std::string oc_chart_svg(const LotParameters& params, const PlanDesign& design,
                         const std::vector<OcPoint>& points,
                         const std::vector<ChartOverlay>& overlays) {
  const Curves curves{params,
                      points,
                      chart_k_limit(params, points),
                      overlays,
                      summarize_oc(params, points),
                      judge_risks(params, design.plan, points)};
  const OcSummary& summary = curves.summary;
  const int k_max = curves.k_max;
  // The header first: its legend may need more room than the panels leave
  // it, and then the panels and the picture move down by the difference.
  Svg svg;
  svg.text(kLeft, 30,
           formatted(
               "Sequential plan for a lot of N = %d: H(1): k <= %d against H(2): k >= %d",
               {FormatArg::wide(params.N), FormatArg::wide(params.K1), FormatArg::wide(params.K2)}),
           "start", " font-size=\"16\" font-weight=\"bold\"");
  svg.text(
      kLeft, 54,
      formatted("1-alpha = %s, 1-beta = %s: reject K1 when SPR >= %s, accept K1 when SPR <= %s.",
                {number(params.one_minus_alpha).c_str(), number(params.one_minus_beta).c_str(),
                 formatted("%lf", {params.reject_limit}).c_str(),
                 formatted("%lf", {params.accept_limit}).c_str()}),
      "start", " font-size=\"12.5\"");
  svg.text(kLeft, 72, short_outcome(design), "start", " font-size=\"12.5\"");
  std::string risks = formatted("Actual alpha %.4g (nominal %s), beta %.4g (nominal %s).",
                                {summary.actual_alpha, number(params.alpha).c_str(),
                                 summary.actual_beta, number(params.beta).c_str()});
  if (k_max < params.N) {
    risks += formatted(" Curves for k = 0 to %d of %d.",
                       {FormatArg::wide(k_max), FormatArg::wide(static_cast<int>(params.N))});
  }
  svg.text(kLeft, 90, risks, "start", " font-size=\"12.5\"");

  // The verdict, on as many lines as its notes need.
  double line_y = 108;
  if (curves.verdict.meets()) {
    svg.text(
        kLeft, line_y, "Verdict: meets both risks and decides every lot.", "start",
        formatted(" font-size=\"12.5\" font-weight=\"bold\" fill=\"%s\"", {kAcceptLine}).c_str());
  } else {
    std::string line = "Verdict: falls short: ";
    const std::vector<std::string> notes = verdict_notes(params, curves.verdict);
    const std::string style =
        formatted(" font-size=\"12.5\" font-weight=\"bold\" fill=\"%s\"", {kShortfall});
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const std::string piece = notes[i] + (i + 1 < notes.size() ? "; " : ".");
      if (line.size() + piece.size() > 100 && line.size() > 30) {
        svg.text(kLeft, line_y, line, "start", style.c_str());
        line_y += 16;
        line = "  ";
      }
      line += piece;
    }
    svg.text(kLeft, line_y, line, "start", style.c_str());
  }
  double header_bottom = line_y;
  if (!overlays.empty()) {
    // The legend: which line is which plan, wrapped to the plot's width.
    double key_x = kLeft;
    double key_y = line_y + 22;
    auto entry = [&](const char* stroke, const char* dash, const std::string& label) {
      if (key_x + 27 + Svg::key_width(label) > kRight + 18) {
        key_x = kLeft;
        key_y += 16;
      }
      key_x = svg.line_key(key_x, key_y, stroke, dash, label);
    };
    entry(kCurve, nullptr, "this plan");
    for (std::size_t i = 0; i < overlays.size(); ++i) {
      entry(overlay_color(i), overlay_dash(i), overlays[i].name);
    }
    header_bottom = key_y;
  }
  // The plan panel's heading needs the header to end 28 pixels above it.
  const double shift = std::max(0.0, header_bottom - (kPlanTop - kHeadingRise - 28));
  const double height = kHeight + shift;

  Svg panels;
  plan_panel(panels, design);
  oc_panel(panels, curves);
  asn_panel(panels, curves);
  aoq_panel(panels, curves);
  ati_panel(panels, curves);

  std::string out = formatted(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
      "viewBox=\"0 0 %.0f %.0f\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" "
      "font-size=\"13\" fill=\"#222222\">\n",
      {kWidth, height, kWidth, height});
  out += formatted(
      "<title>Sequential sampling plan for N = %d, K1 = %d, K2 = %d and its operating "
      "characteristic</title>\n",
      {FormatArg::wide(params.N), FormatArg::wide(params.K1), FormatArg::wide(params.K2)});
  out += formatted("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", {kWidth, height});
  out += svg.str();
  if (shift > 0) {
    out += formatted("<g transform=\"translate(0 %.0f)\">\n", {shift});
    out += panels.str();
    out += "</g>\n";
  } else {
    out += panels.str();
  }
  out += "</svg>\n";
  return out;
}

}  // namespace kestor
