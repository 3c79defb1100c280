#include "oc/oc_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/oc_curve.h"

namespace kestor {
namespace {

/// True iff every element is closed in order, attribute values are quoted,
/// and there is exactly one root element: enough of XML to catch a chart
/// that a browser would refuse.
bool well_formed(const std::string& xml, std::string& why) {
  std::vector<std::string> open;
  std::size_t roots = 0;
  std::size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    const std::size_t end = xml.find('>', i);
    if (end == std::string::npos) {
      why = "unclosed tag";
      return false;
    }
    const std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag.empty()) {
      why = "empty tag";
      return false;
    }
    if (tag[0] == '?' || tag[0] == '!') continue;
    if (tag.find('<') != std::string::npos) {
      why = "'<' inside a tag: " + tag;
      return false;
    }
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) {
        why = "mismatched </" + tag.substr(1) + ">";
        return false;
      }
      open.pop_back();
      continue;
    }
    std::size_t quotes = 0;
    for (const char c : tag) quotes += c == '"';
    if (quotes % 2 != 0) {
      why = "unbalanced quotes in " + tag;
      return false;
    }
    if (open.empty()) ++roots;
    const std::string name = tag.substr(0, tag.find_first_of(" \n/"));
    if (tag.back() != '/') open.push_back(name);
  }
  if (!open.empty()) {
    why = "<" + open.back() + "> not closed";
    return false;
  }
  if (roots != 1) {
    why = "not one root element";
    return false;
  }
  return true;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

std::string chart(int N, int K1, int K2, double accept, double reject) {
  const LotParameters p = corrected_parameters({N, K1, K2, accept, reject}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  return oc_chart_svg(p, design, evaluate_oc(design.plan));
}

TEST(OcChartTest, ChartsAreWellFormedForEveryWayADesignEnds) {
  struct Case {
    int N, K1, K2;
    double accept, reject;
    const char* outcome;
  };
  const Case cases[] = {
      {100, 2, 10, 0.95, 0.90, "closes at sample size 53 (accept d &lt;= 2, reject d &gt;= 3)"},
      {2, 1, 2, 0.95, 0.90, "closes at sample size 2"},
      {20, 5, 6, 0.99999, 0.90, "does not close by sample size 20, the whole lot"},
      {3000, 30, 300, 0.95, 0.90, "covers sample sizes 2 to 263"},
      {32767, 100, 300, 0.95, 0.90, "no sample size judged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.N);
    const std::string svg = chart(c.N, c.K1, c.K2, c.accept, c.reject);
    std::string why;
    EXPECT_TRUE(well_formed(svg, why)) << why;
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(svg.find(c.outcome), std::string::npos);
    // The hypotheses are marked on both curves.
    EXPECT_EQ(count(svg, ">K1 = " + std::to_string(c.K1) + "<"), 2u);
    EXPECT_EQ(count(svg, ">K2 = " + std::to_string(c.K2) + "<"), 2u);
    EXPECT_NE(svg.find("nominal 1-alpha"), std::string::npos);
    EXPECT_NE(svg.find("nominal beta"), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
  }
  // A lot whose OC curve has settled long before N shows the curves up to a
  // limit and says so.
  EXPECT_NE(chart(100, 2, 10, 0.95, 0.90).find("Curves shown for k = 0 to "), std::string::npos);
}

TEST(OcChartTest, LargeLotsStayCompact) {
  // 32768 values per curve, all of them shown, are thinned to at most four
  // per pixel column of the 776 the plot is wide.
  const std::string svg = chart(32767, 1, 2, 0.95, 0.90);
  EXPECT_EQ(svg.find("Curves shown for k"), std::string::npos);
  const std::size_t start = svg.find("<polyline");
  ASSERT_NE(start, std::string::npos);
  const std::string curve = svg.substr(start, svg.find("/>", start) - start);
  const std::size_t points = count(curve, ",");
  EXPECT_GT(points, 700u);
  EXPECT_LE(points, 4u * 777u);
  EXPECT_LT(svg.size(), 200000u);
}

TEST(OcChartTest, KLimitReachesPastTheSettledCurve) {
  const LotParameters p = corrected_parameters({100, 2, 10, 0.95, 0.90}).params;
  const std::vector<OcPoint> oc = evaluate_oc(design_classic_plan(classic_parameters(p)).plan);
  const int limit = chart_k_limit(p, oc);
  EXPECT_GE(limit, 20);  // at least twice K2
  EXPECT_LE(limit, 100);
  bool settled = false;
  for (int k = p.K2; k <= limit; ++k) settled = settled || oc[k].p_accept <= 0.005;
  EXPECT_TRUE(settled);
}

}  // namespace
}  // namespace kestor
