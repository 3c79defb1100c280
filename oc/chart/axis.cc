#include "oc/chart/axis.h"

#include <algorithm>
#include <cmath>

namespace kestor {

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

std::vector<double> axis_ticks(double from, double to, double step) {
  std::vector<double> ticks;
  for (double v = std::ceil(from / step) * step; v <= to + 1e-9 * step; v += step) {
    ticks.push_back(v);
  }
  return ticks;
}

ValueAxis value_axis(double largest, double top, double bottom) {
  const double range = largest > 0 ? largest : 1.0;
  const double step = tick_step(range, 5, 0);
  const double y_top = std::max(step, std::ceil(range * 1.12 / step) * step);
  return {Scale{0, bottom, y_top, top}, step};
}

}  // namespace kestor
