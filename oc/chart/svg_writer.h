// The SVG elements the chart is written in: text, lines, frames, keys,
// polylines and markers, each as one line of the document, with the numbers
// printed by the tree's own formatting so that a chart's bytes are the same
// on every platform.
#pragma once

#include <string>
#include <vector>

#include "oc/chart/layout.h"

namespace kestor {

/// `text` with the characters XML reserves written as entities.
std::string svg_escaped(const std::string& text);

/// An axis value or a parameter as a label: whole numbers without a point
/// (never "-0"), others as %g.
std::string chart_number(double v);

/// The labels of a y axis's ticks, the multiples of `step` across `y`, by
/// rising value.
std::vector<std::string> y_tick_labels(const Scale& y, double step);

/// The width in pixels of a tick label at the document's 13 pixels, in the
/// widths of DejaVu Sans, the chart's first font: a digit 8.27 pixels.
double tick_label_width(const std::string& label);

/// A polyline through `points` ("x,y " pairs).
std::string svg_polyline(const std::string& points, const char* stroke, double width,
                         const char* dash = nullptr);

/// A marker centred at (px, py): a filled dot, or an open square.
std::string svg_marker(double px, double py, bool filled, const char* color);

/// A document being written, element by element.
class Svg {
 public:
  void add(const std::string& text) { out_ += text; }

  void text(double x, double y, const std::string& s, const char* anchor = "start",
            const char* extra = "");

  void line(double x1, double y1, double x2, double y2, const char* stroke, double width,
            const char* dash = nullptr);

  /// A panel's heading, above its plot area `frame`.
  void heading(const Frame& frame, const std::string& text);

  /// The outline of a panel's plot area.
  void frame(const Frame& frame);

  /// Grid lines across `frame` at the ticks of a y axis, their labels left of
  /// it and the axis title beside them, rotated, its baseline at `title_x`.
  void y_axis(const Frame& frame, const Scale& y, double step, const std::string& title,
              double title_x);

  /// Grid lines down `frame` at the multiples of `step` from `first` on,
  /// their labels under it and the axis title below them. With a lot size,
  /// each tick k also shows p = k/N under it.
  void x_axis(const Frame& frame, const Scale& x, double step, double first,
              const std::string& title, int lot_size = 0);

  /// A filled box and its label; returns where the next key may start.
  double swatch(double x, double y, const char* fill, const std::string& label);

  /// A line sample and its label; returns where the next key may start.
  double line_key(double x, double y, const char* stroke, const char* dash,
                  const std::string& label);

  /// Room for a key's label at 12 pixels, with a gap after it.
  static double key_width(const std::string& label) { return 7.0 * label.size() + 18; }

  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

}  // namespace kestor
