#include "oc/comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/oc_curve.h"

namespace kestor {
namespace {

/// One row of the table.
struct Row {
  double asn_k1, asn_k2, max_asn, alpha, beta, aoql, ati_k1;
  int max_asn_k, aoql_k;
};

void expect_row(const ComparedPlan& plan, const Row& want) {
  SCOPED_TRACE(plan.name);
  ASSERT_TRUE(plan.defined);
  const OcSummary& s = plan.evaluation.summary;
  EXPECT_NEAR(s.asn_k1, want.asn_k1, 1e-6);
  EXPECT_NEAR(s.asn_k2, want.asn_k2, 1e-6);
  EXPECT_NEAR(s.max_asn, want.max_asn, 1e-6);
  EXPECT_EQ(s.max_asn_k, want.max_asn_k);
  EXPECT_NEAR(s.actual_alpha, want.alpha, 1e-9);
  EXPECT_NEAR(s.actual_beta, want.beta, 1e-9);
  EXPECT_NEAR(s.aoql, want.aoql, 1e-9);
  EXPECT_EQ(s.aoql_k, want.aoql_k);
  EXPECT_NEAR(s.ati_k1, want.ati_k1, 1e-6);
}

TEST(ComparisonTest, RowsOfBothComparisonPlansAreTheExactOnes) {
  // Reference rows from an exact rational computation written apart from this
  // program, tests/reference/comparison_rows.py (Python's fractions): for
  // Wald's lines the forward recursion over (n, d) judged from n = 2 to N,
  // for the single plan a scan of every n from 1 with hypergeometric sums of
  // binomial coefficients. Printed to the digits given (ASN and ATI to 6
  // decimals, the rest to 9 or more), hence the tolerances; the largest ASN
  // of the single plan is n, reached at k = 0.
  struct Case {
    int N, K1, K2;
    double accept, reject;
    int single_n, single_c;
    Row binomial, single;
  };
  const Case cases[] = {
      {100,
       2,
       10,
       0.95,
       0.90,
       44,
       2,
       {39.854545, 31.242633, 62.648213, 0.00202020202, 0.0435152374, 0.019314977, 40.048485, 5, 4},
       {44, 44, 44, 0, 0.0989431795, 0.021572165, 44.0, 0, 5}},
      {1000,
       10,
       50,
       0.90,
       0.90,
       102,
       2,
       {78.718673, 54.275139, 97.057590, 0.0485646744, 0.0893179371, 0.013418897, 125.151246, 22,
        21},
       {102, 102, 102, 0.072715516, 0.0977836693, 0.012558926, 167.298533, 0, 22}},
      {200,
       5,
       30,
       0.99,
       0.95,
       54,
       4,
       {32.331819, 30.159414, 72.016747, 0.00108193913, 0.0334623701, 0.038404012, 32.530793, 14,
        12},
       {54, 54, 54, 0.00124721864, 0.0486872735, 0.038030323, 54.182094, 0, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.N);
    const LotParameters p = corrected_parameters({c.N, c.K1, c.K2, c.accept, c.reject}).params;
    const PlanDesign design = design_classic_plan(classic_parameters(p));
    const Comparison comparison =
        compare_plans(p, judged(p, design.plan.last_sample_size(), evaluate_oc(design.plan)),
                      design.plan.last_sample_size(), 0.0);
    const std::vector<std::string> names = {
        "this", "sprt", "calibrated", "optimal", "optimal --max-n single", "binomial", "single"};
    ASSERT_EQ(comparison.plans.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(comparison.plans[i].name, names[i]);
      EXPECT_EQ(comparison.plans[i].in_use, i >= 5);
    }
    EXPECT_EQ(comparison.single.n, c.single_n);
    EXPECT_EQ(comparison.single.c, c.single_c);
    expect_row(comparison.plans[5], c.binomial);
    expect_row(comparison.plans[6], c.single);
  }
}

TEST(ComparisonTest, TheTableNamesEveryPlanAndAnUndefinedBinomialPlan) {
  const LotParameters p = corrected_parameters({40, 10, 40, 0.95, 0.90}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  const Comparison comparison =
      compare_plans(p, judged(p, design.plan.last_sample_size(), evaluate_oc(design.plan)),
                    design.plan.last_sample_size(), 0.0);
  EXPECT_FALSE(comparison.plans[5].defined);
  const std::string text = comparison_text(p, comparison);
  EXPECT_NE(text.find("\nthis "), std::string::npos);
  EXPECT_NE(text.find("\nbinomial" + std::string(15, ' ') + "not defined: K2 = N"),
            std::string::npos);
  EXPECT_NE(text.find("\nsingle "), std::string::npos);
  // The closing line compares with the single plan alone.
  EXPECT_NE(text.find("fewer than the single plan's"), std::string::npos);
  EXPECT_EQ(text.find("binomial plan's"), std::string::npos);
}

}  // namespace
}  // namespace kestor
