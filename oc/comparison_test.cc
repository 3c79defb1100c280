#include "oc/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/exact_oc_reference.h"
#include "engine/oc_curve.h"
#include "engine/single_plan.h"
#include "engine/wald_plan.h"
#include "oc/command_line.h"
#include "oc/k_grid.h"
#include "oc/oc_summary.h"
#include "oc/run.h"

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
                      design.plan.last_sample_size(), 0.0, exact_single_plan(p));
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
                    design.plan.last_sample_size(), 0.0, exact_single_plan(p));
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

using testing::brute_largest;

// A lot above 20000 items: the run refines the largest ASN and AOQL of all
// three plans off the grid into those of every k around them, keeps the
// grid's points as the rows of its CSV and says nothing of the grid in the
// summary but where the largest percentiles of the items inspected, which
// are not refined, are over it; a --k list is evaluated as asked and no more.
TEST(ComparisonTest, LargeLotRefinesTheLargestValuesOfEveryPlanOffTheGrid) {
  const std::vector<std::string_view> args = {"--compare", "30000", "300", "1500", "0.95", "0.90"};
  const OcCommand command = parse_command_line(args);
  ASSERT_EQ(command.action, OcCommand::Action::kRun);
  RunObserver quiet;
  const OcRun run = run_oc(command, quiet);
  const LotParameters& p = run.lot.params();
  EXPECT_EQ(run.asked_ks, evaluation_lots(p));
  EXPECT_EQ(run.lot.evaluation.points.size(), run.asked_ks.size());
  EXPECT_EQ(asked_points(run).size(), run.asked_ks.size());
  const std::string summary = summary_text(run.lot);
  EXPECT_EQ(summary.find("The largest ASN and the AOQL are"), std::string::npos) << summary;
  EXPECT_NE(summary.find("at each of the 1001 values of k evaluated"), std::string::npos)
      << summary;
  EXPECT_EQ(summary.find("values of k"), summary.rfind("values of k")) << summary;

  ASSERT_TRUE(run.comparison.has_value());
  const Comparison& c = *run.comparison;
  auto every_k_near = [&](int32_t k) {
    std::vector<int32_t> ks;
    for (int32_t j = std::max(0, k - 200); j <= std::min(p.N, k + 200); ++j) ks.push_back(j);
    return ks;
  };
  for (const ComparedPlan& plan : c.plans) {
    SCOPED_TRACE(plan.name);
    const OcSummary& s = plan.evaluation.summary;
    EXPECT_EQ(s.max_asn_search, LargestSearch::kRefined);
    // The designs' rows are refined alike; the three checked here have
    // plans at hand.
    if (plan.name != "this" && !plan.in_use) continue;
    EXPECT_EQ(s.aoql_search, LargestSearch::kRefined);
    auto points_at = [&](const std::vector<int32_t>& ks) {
      if (plan.name == std::string("this")) return evaluate_oc(run.lot.design.plan, ks);
      if (plan.name == std::string("binomial")) return evaluate_wald_plan(c.wald, p.N, ks);
      return evaluate_single_plan(p.N, c.single, ks);
    };
    const auto [asn, asn_k] = brute_largest(points_at(every_k_near(s.max_asn_k)), &OcPoint::asn);
    EXPECT_EQ(s.max_asn, asn);
    EXPECT_EQ(s.max_asn_k, asn_k);
    const auto [aoql, aoql_k] = brute_largest(points_at(every_k_near(s.aoql_k)), &OcPoint::aoq);
    EXPECT_EQ(s.aoql, aoql);
    EXPECT_EQ(s.aoql_k, aoql_k);
  }
  // The single plan's ASN is n at every k, first reached at k = 0; its
  // AOQL is that of every k of the lot.
  const OcSummary& single = c.plans.back().evaluation.summary;
  EXPECT_EQ(single.max_asn_k, 0);
  const auto [aoql, aoql_k] = brute_largest(evaluate_single_plan(p.N, c.single), &OcPoint::aoq);
  EXPECT_EQ(single.aoql, aoql);
  EXPECT_EQ(single.aoql_k, aoql_k);

  const std::vector<std::string_view> listed = {"--compare", "--k",  "700,800", "30000",
                                                "300",       "1500", "0.95",    "0.90"};
  const OcRun asked = run_oc(parse_command_line(listed), quiet);
  for (const ComparedPlan& plan : asked.comparison->plans) {
    EXPECT_EQ(plan.evaluation.summary.max_asn_search, LargestSearch::kOverPoints);
    EXPECT_EQ(plan.evaluation.points.size(), 4u);  // 700, 800, K1 and K2
  }
  EXPECT_NE(
      summary_text(asked.lot).find("over the 4 values of k evaluated, not every k = 0..30000"),
      std::string::npos);
}

TEST(ComparisonTest, SummarySaysWhichRefinementStopped) {
  LotRun lot;
  lot.corrected = corrected_parameters({30000, 300, 1500, 0.95, 0.90});
  lot.design.end = DesignEnd::kLotEnd;  // the summary's figures alone matter here
  OcSummary& s = lot.evaluation.summary;
  s.lots = 1001;
  s.refined_lots = 20000;
  struct Case {
    LargestSearch asn, aoql;
    const char* line;
  };
  const Case cases[] = {
      {LargestSearch::kRefined, LargestSearch::kRefined, nullptr},
      {LargestSearch::kStopped, LargestSearch::kRefined, "The largest ASN is the largest found"},
      {LargestSearch::kRefined, LargestSearch::kStopped, "The AOQL is the largest found"},
      {LargestSearch::kStopped, LargestSearch::kStopped,
       "The largest ASN and the AOQL are the largest found: the search around the best of the "
       "1001 values of k evaluated stopped at its limit, after 20000 further values of k.\n"},
  };
  for (const Case& c : cases) {
    s.max_asn_search = c.asn;
    s.aoql_search = c.aoql;
    const std::string text = summary_text(lot);
    if (c.line == nullptr) {
      EXPECT_EQ(text.find("largest found"), std::string::npos) << text;
      EXPECT_EQ(text.find("values of k"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace kestor
