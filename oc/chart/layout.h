// Where the chart puts things, worked out before anything is drawn: the
// picture's size, and for each panel its kind, its plot area's frame in
// pixels and its scales from data to pixels. The panels are drawn from this
// layout, and the page reads the same layout beside the SVG to find what lies
// under the pointer, so the two cannot disagree.
//
// The picture is 900 pixels wide: a header (title, figures, verdict, legend)
// above five panels stacked, each with its heading 28 pixels above its plot
// area and its key 10 above. The plot areas share their left edge, at
// kPlotLeft unless the widest y tick label of any panel (the ATI's of a lot
// of 10^8 items) needs more room beside its axis title, and then as far
// right as that label needs. A header that needs more room than the panels
// leave it moves every panel down by the difference (the shift), and the
// picture grows by as much.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/oc_curve.h"
#include "engine/plan.h"
#include "engine/plan_types.h"
#include "oc/chart/axis.h"

namespace kestor {

inline constexpr double kChartWidth = 900;
/// The picture's height when the header fits above the panels.
inline constexpr double kChartHeight = 1790;
inline constexpr double kPlotLeft = 84;    ///< Every plot area's left edge.
inline constexpr double kPlotRight = 860;  ///< Every plot area's right edge.
/// A y axis's tick labels end this far left of the plot area.
inline constexpr double kTickLabelGap = 6;
/// A y axis's title, rotated, stands with its baseline here, or further left
/// where the tick labels need the room: its letters rise about 10 pixels to
/// the left of the baseline, and it keeps 2 pixels from the picture's edge
/// and 3 from the labels' left end past its descenders.
inline constexpr double kYTitleX = 22;
inline constexpr double kYTitleLeast = 12;
inline constexpr double kYTitleClearance = 6;
/// A panel's heading stands this far above its plot area...
inline constexpr double kHeadingRise = 28;
/// ...and its key this far.
inline constexpr double kKeyRise = 10;

/// What a panel shows.
enum class PanelKind : int8_t {
  kPlan,  ///< The plan's numbers: count d against sample size n, with the zones.
  kOc,    ///< P(accept) against k.
  kAsn,   ///< The average sample number against k.
  kAoq,   ///< The average outgoing quality against k.
  kAti,   ///< The average total inspection against k.
};

/// The kind's name as the page knows it: "plan", "oc", "asn", "aoq", "ati".
const char* panel_kind_name(PanelKind kind);

/// A rectangle in pixels; y runs downwards.
struct Frame {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool operator==(const Frame&) const = default;
};

struct PanelLayout {
  PanelKind kind = PanelKind::kPlan;
  Frame frame;  ///< The plot area.
  /// Across: the sample size n on the plan panel, the number k of
  /// nonconforming items in the lot on the others. Absent, with y, on the
  /// plan panel of a plan that judges no sample size.
  std::optional<Scale> x;
  /// Down: the count d on the plan panel, the panel's value on the others.
  std::optional<Scale> y;
  /// The values across that the panel reads: the sample sizes 2..last
  /// shown (plan_shown_last()), or k = 0..k_max.
  int32_t first = 0, last = 0;
  double x_step = 0;  ///< Between the ticks of the x axis.
  double y_step = 0;  ///< Between the grid lines of the y axis.
  /// The baseline of the y axis's title, clear of its widest tick label.
  double y_title_x = kYTitleX;
};

/// A further plan's curves: its points by rising k, of k = 0..lot_size.
struct ChartOverlay {
  std::string name;  ///< Its entry in the legend.
  int32_t lot_size = 0;
  std::vector<OcPoint> points;
};

struct ChartLayout {
  double width = kChartWidth;
  double height = kChartHeight;
  /// How far the panels stand below their usual place.
  double shift = 0;
  int32_t lot_size = 0;  ///< N: the curve panels show p = k/N under each k.
  int32_t k_max = 0;     ///< The curves run over k = 0..k_max.
  /// The panels from top to bottom, in the coordinates they are drawn in,
  /// before the shift.
  std::vector<PanelLayout> panels;

  /// The panel of that kind; the layout has one of each.
  const PanelLayout& panel(PanelKind kind) const;
  /// `panel` where it lands in the picture: moved down by the shift.
  PanelLayout placed(const PanelLayout& panel) const;
};

/// The largest k the curves show: far enough past K2 that the OC curve has
/// settled near 0, at most N. Every k stays in the CSV.
/// REQUIRES: the points' k rise strictly and include K1 and K2.
int chart_k_limit(const LotParameters& params, const std::vector<OcPoint>& points);

/// The highest count the plan panel shows: room for one row of the reject
/// zone above the highest rejection number and of the continue zone above
/// the highest acceptance number of the sample sizes through `through` (the
/// plan's last when 0), never above that sample size.
/// REQUIRES: the plan judges a sample size.
int plan_count_top(const SamplingPlan& plan, int32_t through = 0);

/// The last sample size the plan panel shows: where lots are decided, the
/// largest 99.9th percentile of the sample number over the points
/// (OcPoint::decided_within), or the plan's last sample size when that is
/// smaller or no point reaches the level. Past it at most 1 lot in 1000 is
/// still open at any k evaluated.
/// REQUIRES: the plan judges a sample size.
int32_t plan_shown_last(const SamplingPlan& plan, const std::vector<OcPoint>& points);

/// The layout of the chart of `plan` evaluated at `points`, with the further
/// plans' curves of `overlays`, under a header whose last line stands at
/// `header_bottom`.
/// REQUIRES: the points' k rise strictly and include K1 and K2.
ChartLayout chart_layout(const LotParameters& params, const SamplingPlan& plan,
                         const std::vector<OcPoint>& points, std::span<const ChartOverlay> overlays,
                         double header_bottom);

}  // namespace kestor
