// The arithmetic of the chart's axes: linear maps from data to pixels, tick
// steps of 1, 2 or 5 times a power of ten, and the ticks themselves.
#pragma once

#include <vector>

namespace kestor {

/// A linear map from data values to pixels: data0 goes to px0, data1 to px1
/// (px1 < px0 for a y axis, whose pixels run downwards).
struct Scale {
  double data0 = 0, px0 = 0;
  double data1 = 1, px1 = 1;
  double operator()(double v) const { return px0 + (v - data0) / (data1 - data0) * (px1 - px0); }
  bool operator==(const Scale&) const = default;
};

/// A step of 1, 2 or 5 times a power of ten that cuts `range` into about
/// `count` intervals; at least `floor`.
double tick_step(double range, int count, double floor);

/// The multiples of `step` from `from` through `to`, by rising value. Each
/// is the one before plus `step`, and `to` is reached to within a billionth
/// of a step, so that a last tick that rounding puts a hair past `to` stays.
std::vector<double> axis_ticks(double from, double to, double step);

/// A y axis from 0 with room above `largest` (1 when nothing is above 0),
/// between the pixel rows `bottom` and `top`, and its tick step.
struct ValueAxis {
  Scale scale;
  double step = 1;
};
ValueAxis value_axis(double largest, double top, double bottom);

}  // namespace kestor
