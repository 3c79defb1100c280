#include "oc/chart/plan_panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "oc/chart/style.h"
#include "text/format.h"

namespace kestor {

namespace {

using namespace chart_style;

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

/// The zones of the counts 0..highest under `row`'s decision: the last count
/// it accepts (-1 when it accepts none of them) and the first count after
/// those that it rejects (highest + 1 when it rejects none of them).
/// A row accepts every count up to some count and, past those, rejects every
/// count from some count on, so each edge is found by bisection over the
/// counts.
struct Zones {
  int64_t last_accepted;
  int64_t first_rejected;
};
Zones zones(const PlanRow& row, int64_t highest) {
  int64_t yes = -1, no = highest + 1;  // accepts yes, and not no
  while (no - yes > 1) {
    const int64_t mid = yes + (no - yes) / 2;
    (row.decision(mid) == Decision::kAccept ? yes : no) = mid;
  }
  const int64_t last_accepted = yes;
  int64_t goes_on = last_accepted, rejects = highest + 1;  // goes on at goes_on, rejects rejects
  while (rejects - goes_on > 1) {
    const int64_t mid = goes_on + (rejects - goes_on) / 2;
    (row.decision(mid) == Decision::kReject ? rejects : goes_on) = mid;
  }
  return {last_accepted, rejects};
}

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

}  // namespace

void plan_panel(Svg& svg, const PanelLayout& panel, const SamplingPlan& plan, bool every_k) {
  const Frame& frame = panel.frame;
  const int last = plan.last_sample_size();
  svg.heading(frame, "The plan: nonconforming items found d against items inspected n");
  if (last == 0) {
    svg.frame(frame);
    svg.text((frame.x + frame.right()) / 2, (frame.y + frame.bottom()) / 2,
             "No sample size was judged: every lot stays undecided.", "middle");
    return;
  }
  // The sample sizes where lots are decided, 2..shown: past them the plan
  // may go on far, reached by at most 1 lot in 1000.
  const int shown = panel.last;
  const int top = plan_count_top(plan, shown);
  const Scale& x = *panel.x;
  const Scale& y = *panel.y;

  // A column for each step of the plan, split where the highest count that
  // can occur, n, still rises below the top of the panel. A plan longer than
  // twice the plot's width in pixels is thinned to one column per pixel,
  // each with the numbers of the last sample size in it: the picture is the
  // same to within a pixel, and its size no longer grows with the plan.
  const bool thin = shown - 1 > 2 * frame.width;
  auto pixel = [&](int64_t n) {
    return static_cast<int64_t>(std::floor(x(static_cast<double>(n))));
  };
  std::vector<Column> columns;
  const PlanSteps steps = plan.steps();
  for (auto step = steps.begin(); step != steps.end() && step->n <= shown;) {
    const PlanRow s = *step++;
    const int64_t step_last = std::min<int64_t>(shown, step != steps.end() ? step->n - 1 : last);
    for (int64_t first = s.n; first <= step_last;) {
      Column c;
      c.first = static_cast<int32_t>(first);
      c.last = static_cast<int32_t>(first < top ? std::min(first, step_last) : step_last);
      // Count d fills the cell from d - 0.5 to d + 0.5; counts above n cannot occur.
      const int64_t highest = std::min<int64_t>(first, top);
      const Zones z = zones(s, highest);
      c.ceiling = static_cast<double>(highest) + 0.5;
      c.accept_top = static_cast<double>(z.last_accepted) + 0.5;
      c.reject_bottom = static_cast<double>(z.first_rejected) - 0.5;
      c.has_accept = s.acceptance.has_value();
      c.accept_level = s.acceptance.value_or(-1) + 0.5;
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

  svg.y_axis(frame, y, panel.y_step, "nonconforming found d", panel.y_title_x);
  svg.x_axis(frame, x, panel.x_step, 2,
             shown < last ? formatted("sample size n, to %d: the plan goes on to %d, reached by at "
                                      "most 1 lot in 1000 %s",
                                      {shown, last, every_k ? "at any k" : "at the k evaluated"})
                          : std::string("sample size n (items inspected)"));
  svg.add(step_path(
      columns, [](const Column& c) { return c.accept_level; },
      [](const Column& c) { return c.has_accept; }, x, y, kAcceptLine));
  svg.add(step_path(
      columns, [](const Column& c) { return c.reject_level; },
      [](const Column& c) { return c.has_reject; }, x, y, kRejectLine));
  svg.frame(frame);

  double key_x = frame.x;
  const double key_y = frame.y - kKeyRise;
  key_x = svg.swatch(key_x, key_y, kAcceptFill, "accept");
  key_x = svg.swatch(key_x, key_y, kContinueFill, "continue");
  key_x = svg.swatch(key_x, key_y, kRejectFill, "reject");
  key_x = svg.swatch(key_x, key_y, kImpossibleFill, "impossible (d > n)");
  key_x = svg.line_key(key_x, key_y, kAcceptLine, nullptr, "acceptance number");
  svg.line_key(key_x, key_y, kRejectLine, nullptr, "rejection number");
}

}  // namespace kestor
