// Figures that fixed notation would hide.
#include "text/figure.h"

#include <cmath>

#include "text/double_chars.h"
#include "text/format.h"
#include "text/number_reader.h"

namespace kestor {

std::string figure_text(double value, int decimals) {
  // Three significant digits in fixed notation: the value's first digit
  // stands at the (decimals - 2)-th decimal place or before it.
  const double smallest = std::pow(10.0, 2 - decimals);
  if (value == 0.0 || std::fabs(value) >= smallest || !std::isfinite(value)) {
    char buffer[kFixedCapacity];
    return std::string(buffer, format_fixed(buffer, value, decimals, 0));
  }
  char buffer[32];
  return std::string(buffer, format_general(buffer, value, 6, 0));
}

std::string unless_hidden(std::string text, double value) {
  MemorySource source(text.data(), text.size());
  double back = 0.0;
  if (read_double(source, back) == ReadResult::kNumber && source.remaining() == 0 &&
      std::fabs(back - value) <= kHiddenDifference) {
    return text;
  }
  char shortest[kDoubleCharsCapacity];
  return std::string(shortest, shortest_chars(shortest, value));
}

std::string level_text(double value) {
  char fixed[kFixedCapacity];
  return unless_hidden(std::string(fixed, format_fixed(fixed, value, 6, 0)), value);
}

}  // namespace kestor
