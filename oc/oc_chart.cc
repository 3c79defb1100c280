// SVG chart: three panels stacked, each with its own axes.
#include "oc/oc_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "oc/oc_summary.h"
#include "text/format.h"

namespace kestor {

namespace {

constexpr double kWidth = 900;
constexpr double kLeft = 84;    // plot area's left edge
constexpr double kRight = 860;  // plot area's right edge
// Each panel: its heading 28 pixels above the plot area, its key 10 above.
constexpr double kPlanTop = 150, kPlanBottom = 390;
constexpr double kOcTop = 498, kOcBottom = 758;
constexpr double kAsnTop = 866, kAsnBottom = 1066;
constexpr double kHeight = 1120;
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
        "stroke-width=\"%.2f\"", {x1, y1, x2, y2, stroke, width});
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
  /// from `first` on.
  void x_axis(const Scale& x, double step, double first, const std::string& label, double top,
              double bottom) {
    for (double v = std::ceil(first / step) * step; v <= x.hi + 1e-9 * step; v += step) {
      if (v < x.lo) continue;
      const double px = x(v);
      line(px, top, px, bottom, "#dddddd", 1);
      text(px, bottom + 16, number(v), "middle");
    }
    text((kLeft + kRight) / 2, bottom + 36, label, "middle");
  }

  void frame(double top, double bottom) {
    out_ += formatted(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
        "stroke=\"#888888\" stroke-width=\"1\"/>\n", {kLeft, top, kRight - kLeft, bottom - top});
  }

  /// A filled box and its label; returns where the next key may start.
  double swatch(double x, double y, const char* fill, const std::string& label) {
    out_ += formatted(
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"10\" fill=\"%s\" "
        "stroke=\"#888888\" stroke-width=\"0.5\"/>\n", {x, y - 9, fill});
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

/// Fills, for each sample size n from 2 to last, the band from lower[n] to
/// upper[n] (data units; nothing where lower >= upper) as one path of
/// rectangles, sample sizes with equal bands merged.
std::string band_path(const std::vector<double>& lower, const std::vector<double>& upper, int last,
                      const Scale& x, const Scale& y, const char* fill) {
  std::string d;
  int n = 2;
  while (n <= last) {
    if (lower[n] >= upper[n]) {
      ++n;
      continue;
    }
    int end = n;
    while (end + 1 <= last && lower[end + 1] == lower[n] && upper[end + 1] == upper[n]) ++end;
    d += formatted("M%.2f %.2fH%.2fV%.2fH%.2fZ", {x(n - 0.5), y(lower[n]), x(end + 0.5), y(upper[n]), x(n - 0.5)});
    n = end + 1;
  }
  if (d.empty()) return {};
  return "<path d=\"" + d + "\" fill=\"" + fill + "\" stroke=\"none\"/>\n";
}

/// A step line at level[n] for the sample sizes that have one (has[n]).
std::string step_path(const std::vector<double>& level, const std::vector<bool>& has, int last,
                      const Scale& x, const Scale& y, const char* stroke) {
  std::string d;
  bool open = false;
  for (int n = 2; n <= last; ++n) {
    if (!has[n]) continue;
    if (!open) {
      d += formatted("M%.2f %.2f", {x(n - 0.5), y(level[n])});
      open = true;
    }
    // Runs of one level become one horizontal segment; a gap in has[] or the
    // last sample size ends the line.
    const bool ends = n == last || !has[n + 1];
    if (ends || level[n + 1] != level[n]) {
      d += formatted("H%.2f", {x(n + 0.5)});
      if (!ends) d += formatted("V%.2f", {y(level[n + 1])});
    }
    if (ends) open = false;
  }
  if (d.empty()) return {};
  return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + stroke +
         "\" stroke-width=\"2\" stroke-linejoin=\"miter\"/>\n";
}

/// Polyline points of value(k) for k = 0..k_max. Where more than two values
/// fall on one pixel column only the first, smallest, largest and last of
/// that column are kept, which draws the same picture.
template <typename Value>
std::string curve_points(int k_max, const Scale& x, const Scale& y, Value value) {
  std::string points;
  auto add = [&](int k, double v) { points += formatted("%.2f,%.2f ", {x(k), y(v)}); };
  const double per_pixel = (k_max + 1) / (kRight - kLeft);
  if (per_pixel <= 2) {
    for (int k = 0; k <= k_max; ++k) add(k, value(k));
    return points;
  }
  int k = 0;
  while (k <= k_max) {
    const int column = static_cast<int>(std::floor(x(k)));
    int end = k;
    while (end + 1 <= k_max && static_cast<int>(std::floor(x(end + 1))) == column) ++end;
    int lo_k = k, hi_k = k;
    for (int j = k; j <= end; ++j) {
      if (value(j) < value(lo_k)) lo_k = j;
      if (value(j) > value(hi_k)) hi_k = j;
    }
    add(k, value(k));
    if (std::min(lo_k, hi_k) != k) add(std::min(lo_k, hi_k), value(std::min(lo_k, hi_k)));
    if (std::max(lo_k, hi_k) != k && std::max(lo_k, hi_k) != end) {
      add(std::max(lo_k, hi_k), value(std::max(lo_k, hi_k)));
    }
    if (end != k) add(end, value(end));
    k = end + 1;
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
      "stroke-width=\"2\"/>\n", {px - 4.5, py - 4.5, color});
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
      return formatted("The plan does not close by sample size %d, the whole lot.", {FormatArg::wide(last)});
    case DesignEnd::kExhausted:
      if (last == 0) {
        return formatted(
            "The plan search ran out of capacity at sample size %d: no sample size judged.", {FormatArg::wide(design.abort_sample_size)});
      }
      return formatted(
          "The plan search ran out of capacity at sample size %d: the plan covers sample sizes "
          "2 to %d.", {FormatArg::wide(design.abort_sample_size), FormatArg::wide(last)});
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

  std::vector<double> bottom(last + 1, -0.5), ceiling(last + 1), accept_top(last + 1),
      reject_bottom(last + 1);
  std::vector<double> accept_level(last + 1), reject_level(last + 1);
  std::vector<bool> has_accept(last + 1, false), has_reject(last + 1, false);
  PlanCursor cursor(plan);
  for (int n = 2; n <= last; ++n) {
    const PlanRow& s = cursor.at(n);
    const int acceptance = s.acceptance.value_or(-1);
    // Count d fills the cell from d - 0.5 to d + 0.5; counts above n cannot occur.
    ceiling[n] = std::min(n, top) + 0.5;
    accept_top[n] = std::min(acceptance + 0.5, ceiling[n]);
    const int first_reject = s.rejection ? std::max(*s.rejection, acceptance + 1) : top + 1;
    reject_bottom[n] = std::min(std::max(first_reject - 0.5, accept_top[n]), ceiling[n]);
    has_accept[n] = s.acceptance.has_value();
    accept_level[n] = acceptance + 0.5;
    has_reject[n] = s.rejection && *s.rejection - 0.5 < top + 0.5;
    reject_level[n] = s.rejection.value_or(0) - 0.5;
  }
  std::vector<double> impossible_top(last + 1, top + 0.5);
  svg.add(band_path(bottom, accept_top, last, x, y, kAcceptFill));
  svg.add(band_path(accept_top, reject_bottom, last, x, y, kContinueFill));
  svg.add(band_path(reject_bottom, ceiling, last, x, y, kRejectFill));
  svg.add(band_path(ceiling, impossible_top, last, x, y, kImpossibleFill));

  const double y_step = tick_step(top + 1, 6, 1);
  svg.y_axis(y, y_step, "nonconforming found d", kPlanTop, kPlanBottom);
  const double x_step = tick_step(last - 1, 10, 1);
  svg.x_axis(x, x_step, 2, "sample size n (items inspected)", kPlanTop, kPlanBottom);
  svg.add(step_path(accept_level, has_accept, last, x, y, kAcceptLine));
  svg.add(step_path(reject_level, has_reject, last, x, y, kRejectLine));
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

/// Dashed vertical lines at K1 and K2, labelled at the foot of the plot.
void hypothesis_lines(Svg& svg, const LotParameters& p, const Scale& x, double top,
                      double bottom) {
  const double x1 = x(p.K1);
  const double x2 = x(p.K2);
  svg.line(x1, top, x1, bottom, kMarkLine, 1.2, "5,4");
  svg.line(x2, top, x2, bottom, kMarkLine, 1.2, "5,4");
  // Labels closer than their width are stacked.
  const bool crowded = x2 - x1 < 70;
  svg.text(x1 + 4, bottom - 6, formatted("K1 = %d", {FormatArg::wide(p.K1)}), "start", kHalo);
  svg.text(x2 + 4, bottom - (crowded ? 22 : 6), formatted("K2 = %d", {FormatArg::wide(p.K2)}), "start", kHalo);
}

void oc_panel(Svg& svg, const LotParameters& p, const std::vector<OcPoint>& points, int k_max) {
  const Scale x{0, static_cast<double>(k_max), kLeft, kRight};
  const Scale y{0, 1, kOcBottom, kOcTop};
  heading(svg, kOcTop, "Operating characteristic: P(accept) against k");
  svg.y_axis(y, 0.2, "P(accept)", kOcTop, kOcBottom);
  svg.x_axis(x, tick_step(k_max, 10, 1), 0, "nonconforming items in the lot k", kOcTop, kOcBottom);
  hypothesis_lines(svg, p, x, kOcTop, kOcBottom);

  bool undecided = false;
  for (int k = 0; k <= k_max; ++k) undecided = undecided || points[k].p_undecided > 1e-9;
  if (undecided) {
    svg.add(polyline(curve_points(k_max, x, y, [&](int k) { return points[k].p_undecided; }),
                     "#888888", 1.6, "6,3"));
  }
  svg.add(
      polyline(curve_points(k_max, x, y, [&](int k) { return points[k].p_accept; }), kCurve, 2.2));

  // Nominal risks: 1-alpha at K1 and beta at K2, each beside the actual value.
  const double x1 = x(p.K1), x2 = x(p.K2);
  const double nominal1 = y(p.one_minus_alpha), nominal2 = y(p.beta);
  svg.line(kLeft, nominal1, x1, nominal1, kAcceptLine, 1, "2,3");
  svg.line(kLeft, nominal2, x2, nominal2, kRejectLine, 1, "2,3");
  svg.add(marker(x1, nominal1, false, kAcceptLine));
  svg.add(marker(x2, nominal2, false, kRejectLine));
  svg.add(marker(x1, y(points[p.K1].p_accept), true, kCurve));
  svg.add(marker(x2, y(points[p.K2].p_accept), true, kCurve));

  // The figures go where no curve passes on the right half: near the top, in
  // the middle or near the bottom.
  double box_y = kOcTop + 24;
  for (const double band_top : {0.97, 0.62, 0.27}) {
    bool free = true;
    for (int k = k_max * 2 / 5; k <= k_max && free; ++k) {
      for (const double v : {points[k].p_accept, undecided ? points[k].p_undecided : -1.0}) {
        if (v <= band_top && v >= band_top - 0.24) free = false;
      }
    }
    if (free) {
      box_y = y(band_top) + 16;
      break;
    }
  }
  const double box_x = kRight - 12;
  svg.text(box_x, box_y,
           formatted("at K1 = %d: nominal 1-alpha %s, actual P(accept) %.4f", {FormatArg::wide(p.K1), number(p.one_minus_alpha).c_str(), points[p.K1].p_accept}),
           "end", kHalo);
  svg.text(box_x, box_y + 18,
           formatted("at K2 = %d: nominal beta %s, actual P(accept) %.4f", {FormatArg::wide(p.K2), number(p.beta).c_str(), points[p.K2].p_accept}),
           "end", kHalo);
  svg.text(box_x, box_y + 36,
           formatted("actual alpha = P(reject | K1) = %.4f", {points[p.K1].p_reject}), "end", kHalo);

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
  svg.frame(kOcTop, kOcBottom);
}

void asn_panel(Svg& svg, const LotParameters& p, const std::vector<OcPoint>& points, int k_max,
               const OcSummary& summary) {
  double largest = 0;
  int largest_k = 0;
  for (int k = 0; k <= k_max; ++k) {
    if (points[k].asn > largest) {
      largest = points[k].asn;
      largest_k = k;
    }
  }
  const double step = tick_step(std::max(largest, 1.0), 5, largest >= 5 ? 1 : 0.1);
  const double y_top = std::max(step, std::ceil(largest * 1.08 / step) * step);
  const Scale x{0, static_cast<double>(k_max), kLeft, kRight};
  const Scale y{0, y_top, kAsnBottom, kAsnTop};
  heading(svg, kAsnTop, "Average sample number: items inspected until the decision");
  svg.text(kLeft, kAsnTop - kKeyRise,
           formatted("ASN at K1: %.2f, at K2: %.2f; largest %.2f at k = %d. AOQL %.5f at k = %d.", {summary.asn_k1, summary.asn_k2, summary.max_asn, FormatArg::wide(summary.max_asn_k), summary.aoql, FormatArg::wide(summary.aoql_k)}),
           "start", " font-size=\"12\"");
  svg.y_axis(y, step, "ASN", kAsnTop, kAsnBottom);
  svg.x_axis(x, tick_step(k_max, 10, 1), 0, "nonconforming items in the lot k", kAsnTop,
             kAsnBottom);
  hypothesis_lines(svg, p, x, kAsnTop, kAsnBottom);
  svg.add(polyline(curve_points(k_max, x, y, [&](int k) { return points[k].asn; }), kCurve, 2.2));
  for (const int k : {static_cast<int>(p.K1), static_cast<int>(p.K2)}) {
    svg.add(marker(x(k), y(points[k].asn), true, kCurve));
  }
  if (largest > 0) {
    svg.add(marker(x(largest_k), y(largest), false, kCurve));
    const bool right_half = x(largest_k) > (kLeft + kRight) / 2;
    svg.text(x(largest_k) + (right_half ? -10 : 10), y(largest) - 8,
             formatted("largest ASN %.2f at k = %d", {largest, FormatArg::wide(largest_k)}),
             right_half ? "end" : "start", kHalo);
  }
  svg.frame(kAsnTop, kAsnBottom);
}

}  // namespace

int chart_k_limit(const LotParameters& params, const std::vector<OcPoint>& points) {
  const int N = params.N;
  int settled = N;
  for (int k = params.K2; k <= N; ++k) {
    if (points[k].p_accept <= 0.005 && points[k].p_undecided <= 0.005) {
      settled = k;
      break;
    }
  }
  return std::min(N, std::max({2 * static_cast<int>(params.K2), settled + settled / 4 + 1, 2}));
}

std::string oc_chart_svg(const LotParameters& params, const PlanDesign& design,
                         const std::vector<OcPoint>& points) {
  const OcSummary summary = summarize_oc(params, points);
  const int k_max = chart_k_limit(params, points);
  Svg svg;
  svg.add(
      formatted("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
              "viewBox=\"0 0 %.0f %.0f\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" "
              "font-size=\"13\" fill=\"#222222\">\n", {kWidth, kHeight, kWidth, kHeight}));
  svg.add(
      formatted("<title>Sequential sampling plan for N = %d, K1 = %d, K2 = %d and its operating "
              "characteristic</title>\n", {FormatArg::wide(params.N), FormatArg::wide(params.K1), FormatArg::wide(params.K2)}));
  svg.add(formatted("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", {kWidth, kHeight}));
  svg.text(kLeft, 30,
           formatted("Sequential plan for a lot of N = %d: H(1): k <= %d against H(2): k >= %d", {FormatArg::wide(params.N), FormatArg::wide(params.K1), FormatArg::wide(params.K2)}),
           "start", " font-size=\"16\" font-weight=\"bold\"");
  svg.text(kLeft, 54,
           formatted("1-alpha = %s, 1-beta = %s: reject K1 when SPR >= %s, accept K1 when SPR <= %s.", {number(params.one_minus_alpha).c_str(), number(params.one_minus_beta).c_str(), formatted("%lf", {params.reject_limit}).c_str(), formatted("%lf", {params.accept_limit}).c_str()}),
           "start", " font-size=\"12.5\"");
  svg.text(kLeft, 72, short_outcome(design), "start", " font-size=\"12.5\"");
  std::string risks = formatted("Actual alpha %.4g (nominal %s), actual beta %.4g (nominal %s).", {summary.actual_alpha, number(params.alpha).c_str(), summary.actual_beta, number(params.beta).c_str()});
  if (k_max < params.N) {
    risks += formatted(" Curves shown for k = 0 to %d of %d.", {FormatArg::wide(k_max), FormatArg::wide(static_cast<int>(params.N))});
  }
  svg.text(kLeft, 90, risks, "start", " font-size=\"12.5\"");

  plan_panel(svg, design);
  oc_panel(svg, params, points, k_max);
  asn_panel(svg, params, points, k_max, summary);
  svg.add("</svg>\n");
  return svg.str();
}

}  // namespace kestor
