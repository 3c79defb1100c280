// CSV text of the operating characteristic.
#include "oc/oc_csv.h"

#include <algorithm>
#include <charconv>

#include "text/double_chars.h"

namespace kestor {

std::string oc_csv(const std::vector<OcPoint>& points, int32_t lot_size) {
  std::string text;
  text.reserve(points.size() * 176 + 96);
  text += kOcCsvHeader;
  text += '\n';
  char buffer[kDoubleCharsCapacity];
  auto field = [&](double value) {
    // The shortest round-trip form, in the C locale's notation whatever the
    // process's locale.
    text += ',';
    text.append(buffer, shortest_chars(buffer, value));
  };
  for (const OcPoint& p : points) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, p.k);
    text.append(buffer, result.ptr);
    field(static_cast<double>(p.k) / lot_size);
    // The sums of the evaluation can round a hair past 1 (or, in principle,
    // below 0); a probability or a fraction is written inside [0, 1], and
    // never as -0.
    auto fraction = [&](double value) { field(value <= 0.0 ? 0.0 : std::min(value, 1.0)); };
    fraction(p.p_accept);
    fraction(p.p_reject);
    fraction(p.p_undecided);
    field(p.asn);
    fraction(p.aoq);
    field(p.ati);
    for (const int32_t n : p.decided_within) {
      text += ',';
      if (n == kNotReached) continue;
      const auto at = std::to_chars(buffer, buffer + sizeof buffer, n);
      text.append(buffer, at.ptr);
    }
    fraction(p.p_beyond);
    text += '\n';
  }
  return text;
}

}  // namespace kestor
