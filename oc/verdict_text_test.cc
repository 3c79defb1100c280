/*
 * Checks how verdict_sentences() words an actual risk above the nominal one, with verdicts filled
 * in by hand instead of taken from an evaluated plan.
 */
#include "oc/verdict_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corrections.h"

namespace kestor {
namespace {

TEST(VerdictTextTest, ExcessOverTheNominalRisk) {
  // A share of the nominal risk where there is one; over a nominal 0 (ACCEPT
  // or REJECT of 1) the excess alone.
  struct Case {
    // The nominal risks are the complements of accept and reject: 0.95 asks for an alpha of 0.05,
    // and 1.0 for one of 0.
    double accept, reject, actual_alpha, actual_beta;
    std::vector<std::string> want;
  };
  // In the first case beta 0.05 lies below its nominal 0.10 and adds no sentence. In the second
  // the actual risk keeps six digits and the excess three, hence 3.6205e-05 beside 3.62e-05.
  const Case cases[] = {
      {0.95,
       0.90,
       0.06,
       0.05,
       {"The actual alpha 0.06 is worse than the nominal 0.05 by 0.01 (20% of it)."}},
      {1.0,
       0.90,
       3.6205e-05,
       0.05,
       {"The actual alpha 3.6205e-05 is worse than the nominal 0 by 3.62e-05."}},
      {0.95, 1.0, 0.01, 0.0125, {"The actual beta 0.0125 is worse than the nominal 0 by 0.0125."}},
      {1.0,
       1.0,
       0.5,
       0.25,
       {"The actual alpha 0.5 is worse than the nominal 0 by 0.5.",
        "The actual beta 0.25 is worse than the nominal 0 by 0.25."}},
  };
  for (const Case& c : cases) {
    const LotParameters p = corrected_parameters({1000, 10, 50, c.accept, c.reject}).params;
    RiskVerdict v;
    v.actual_alpha = c.actual_alpha;
    v.actual_beta = c.actual_beta;
    v.alpha_worse = c.actual_alpha > p.alpha + kRiskTolerance;
    v.beta_worse = c.actual_beta > p.beta + kRiskTolerance;
    // Comparing the whole list also checks the order, alpha before beta, and that no further
    // sentence appears.
    EXPECT_EQ(verdict_sentences(p, v), c.want) << c.accept << " " << c.reject;
  }
}

}  // namespace
}  // namespace kestor
