#include "oc/oc_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace kestor {
namespace {

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

TEST(OcCsvTest, EveryValueReadsBackAsTheSameDouble) {
  // Values whose shortest forms need all 17 digits, exponents, subnormals.
  // The percentiles: whole numbers up to the largest lot's, and a level not
  // reached, an empty field.
  const std::vector<OcPoint> points = {
      {0, 1.0, 0.0, 0.0, 2.0, 0.0, 2.0, 0, 0.0, {2, 2, 2, 2}, 0.0},
      {1,
       1.0 / 3.0,
       2.0 / 3.0,
       0.0,
       52.99999999999999,
       0.1 + 0.2,
       32767.0,
       0,
       0.0,
       {30, 61, 97, 98},
       1.0 / 3.0},
      {2147483647,
       1e-300,
       1.0 - 1e-16,
       std::numeric_limits<double>::denorm_min(),
       1.0 / 7.0,
       std::nextafter(0.5, 1.0),
       1e5 / 3.0,
       0,
       0.0,
       {5, 2147483647, kNotReached, kNotReached},
       1e-300},
  };
  // A lot of 2^31 - 1 items: k/N at every k here needs its own digits.
  const std::string csv = oc_csv(points, 2147483647);
  ASSERT_GE(csv.size(), 2u);
  EXPECT_EQ(csv.back(), '\n');
  EXPECT_EQ(csv.find('\r'), std::string::npos);
  std::vector<std::string> lines = split(csv, "\n");
  lines.pop_back();  // after the last line end
  ASSERT_EQ(lines.size(), points.size() + 1);
  EXPECT_EQ(lines[0],
            "k,p,p_accept,p_reject,p_undecided,asn,aoq,ati,n50,n90,n99,n999,p_more_than_single");
  for (std::size_t k = 0; k < points.size(); ++k) {
    SCOPED_TRACE(lines[k + 1]);
    const std::vector<std::string> fields = split(lines[k + 1], ",");
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields[0], std::to_string(points[k].k));
    const OcPoint& p = points[k];
    const double want[] = {
        p.k / 2147483647.0, p.p_accept, p.p_reject, p.p_undecided, p.asn, p.aoq, p.ati, p.p_beyond};
    for (int i = 0; i < 8; ++i) {
      const std::string& field = fields[i < 7 ? i + 1 : 12];
      EXPECT_EQ(std::strtod(field.c_str(), nullptr), want[i]) << field;
      EXPECT_EQ(field.find_first_of(" \"\t"), std::string::npos);
    }
    for (std::size_t i = 0; i < p.decided_within.size(); ++i) {
      const int32_t n = p.decided_within[i];
      EXPECT_EQ(fields[8 + i], n == kNotReached ? "" : std::to_string(n));
    }
  }
  // Shortest: plain values stay short.
  EXPECT_EQ(lines[1], "0,0,1,0,0,2,0,2,2,2,2,2,0");
  EXPECT_EQ(lines[3].substr(0, 13), "2147483647,1,");
  EXPECT_TRUE(lines[3].ends_with(",5,2147483647,,,1e-300")) << lines[3];
}

TEST(OcCsvTest, ProbabilitiesStayInsideZeroToOne) {
  // Sums that rounded a hair past 1 or below 0 are written as 1 and 0; an
  // ASN or an ATI is never clamped.
  OcPoint p;
  p.p_accept = 1.0000000000000004;
  p.p_reject = -1e-17;
  p.p_undecided = std::nextafter(1.0, 2.0);
  p.asn = 1.0000000000000004;
  p.aoq = -0.0;
  p.ati = 1.5;
  p.k = 1;
  const std::vector<std::string> lines = split(oc_csv({p}, 8), "\n");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "1,0.125,1,0,1,1.0000000000000004,0,1.5,,,,,0");
  p.p_beyond = 1.0000000000000004;
  const std::vector<std::string> beyond = split(oc_csv({p}, 8), "\n");
  ASSERT_GE(beyond.size(), 2u);
  EXPECT_EQ(beyond[1], "1,0.125,1,0,1,1.0000000000000004,0,1.5,,,,,1");
}

}  // namespace
}  // namespace kestor
