// The chart's panels of a value against the number k of nonconforming items
// in the lot: the operating characteristic P(accept) with the nominal and
// actual risks at K1 and K2, the ASN, the AOQ with the AOQL and the ATI. The
// further plans' curves share them, each in its own colour and dash, drawn
// against p = k/N so that lots of other sizes line up.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/evaluation.h"
#include "engine/oc_curve.h"
#include "engine/plan_types.h"
#include "engine/verdict.h"
#include "oc/chart/layout.h"
#include "oc/chart/svg_writer.h"

namespace kestor {

/// What the curve panels draw.
struct Curves {
  const LotParameters& p;
  const std::vector<OcPoint>& points;
  int k_max;
  std::span<const ChartOverlay> overlays;
  const OcSummary& summary;
  const RiskVerdict& verdict;
};

/// The colour and dash of the i-th further plan's curves and legend entry.
const char* overlay_color(std::size_t i);
const char* overlay_dash(std::size_t i);

/// Each panel where `panel` (its panel of the chart's layout) puts it.
void oc_panel(Svg& svg, const PanelLayout& panel, const Curves& c);
void asn_panel(Svg& svg, const PanelLayout& panel, const Curves& c);
void aoq_panel(Svg& svg, const PanelLayout& panel, const Curves& c);
void ati_panel(Svg& svg, const PanelLayout& panel, const Curves& c);

}  // namespace kestor
