// CSV text of the operating characteristic.
#include "oc/oc_csv.h"

#include <charconv>

namespace kestor {

std::string oc_csv(const std::vector<OcPoint>& points) {
  std::string text;
  text.reserve(points.size() * 112 + 64);
  text += kOcCsvHeader;
  text += "\r\n";
  char buffer[32];
  auto field = [&](double value) {
    // to_chars without a precision gives the shortest round-trip form, in the
    // C locale's notation whatever the process's locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text += ',';
    text.append(buffer, result.ptr);
  };
  for (std::size_t k = 0; k < points.size(); ++k) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, k);
    text.append(buffer, result.ptr);
    const OcPoint& p = points[k];
    field(p.p_accept);
    field(p.p_reject);
    field(p.p_undecided);
    field(p.asn);
    field(p.aoq);
    field(p.ati);
    text += "\r\n";
  }
  return text;
}

}  // namespace kestor
