#include "engine/evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/classic_design.h"
#include "engine/corrections.h"
#include "engine/exact_oc_reference.h"
#include "engine/exact_search.h"
#include "engine/oc_curve.h"

namespace kestor {
namespace {

TEST(EvaluationTest, LargestValuesAreReportedWhereTheyAreFirstReached) {
  // 20 items, accept with no nonconforming item among the first 2, else
  // reject: every lot is judged at n = 2, so the ASN is 2 for every k and the
  // largest ASN is reached at k = 0, whatever the rounding of each k's sum.
  const LotParameters p = corrected_parameters({20, 1, 2, 0.5, 0.5}).params;
  const PlanDesign design = design_classic_plan(classic_parameters(p));
  ASSERT_EQ(design.plan.last_sample_size(), 2);
  const OcSummary s = summarize_oc(p, evaluate_oc(design.plan));
  EXPECT_NEAR(s.max_asn, 2.0, 1e-12);
  EXPECT_EQ(s.max_asn_k, 0);

  // A peak a few ulps above a plateau that starts earlier is the plateau's.
  std::vector<OcPoint> points(6);
  const double asn[] = {1.0, 3.0, 3.0 * (1 + 4e-16), 3.0, 2.0, 1.0};
  const double aoq[] = {0.0, 0.01, 0.02, 0.03, 0.02, 0.0};
  for (int k = 0; k < 6; ++k) {
    points[k].k = static_cast<int32_t>(k);
    points[k].asn = asn[k];
    points[k].aoq = aoq[k];
    points[k].ati = 10.0 * k;
  }
  const LotParameters q = corrected_parameters({5, 1, 3, 0.95, 0.9}).params;
  const OcSummary t = summarize_oc(q, points);
  EXPECT_EQ(t.max_asn_k, 1);
  EXPECT_EQ(t.aoql_k, 3);
  EXPECT_EQ(t.aoql, 0.03);
  EXPECT_EQ(t.ati_k1, 10.0);
}

using testing::brute_largest;

// The largest ASN and the AOQL of a lot of 100000 items, refined from a grid
// of every 100th k (and K1, K2) and from one of every 2500th, are those of
// every k over a wide span around the grid's best, while the grid's own miss
// them.
TEST(EvaluationTest, RefinedLargestValuesAreThoseOfEveryKAroundTheGridsBest) {
  const LotParameters p = corrected_parameters({100000, 1000, 5000, 0.95, 0.90}).params;
  const PlanDesign design = design_exact_plan(p);
  for (const int32_t spacing : {100, 2500}) {
    SCOPED_TRACE(spacing);
    std::vector<int32_t> grid;
    for (int32_t k = 0; k <= p.N; k += spacing) grid.push_back(k);
    grid.insert(grid.end(), {p.K1, p.K2});
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    Evaluation e = evaluate_plan(p, design.plan, grid);
    const OcSummary on_grid = e.summary;
    refine_largest(e, design.plan);
    const OcSummary& s = e.summary;
    EXPECT_EQ(s.max_asn_search, LargestSearch::kRefined);
    EXPECT_EQ(s.aoql_search, LargestSearch::kRefined);
    EXPECT_GT(s.refined_lots, 0u);
    // Every k within two grid spacings of each grid maximum.
    for (const auto& [field, grid_k, value, k] :
         {std::tuple{&OcPoint::asn, on_grid.max_asn_k, s.max_asn, s.max_asn_k},
          std::tuple{&OcPoint::aoq, on_grid.aoql_k, s.aoql, s.aoql_k}}) {
      std::vector<int32_t> span;
      for (int32_t j = std::max(0, grid_k - 2 * spacing); j <= grid_k + 2 * spacing; ++j) {
        span.push_back(j);
      }
      const auto [want_value, want_k] = brute_largest(evaluate_oc(design.plan, span), field);
      EXPECT_EQ(value, want_value);
      EXPECT_EQ(k, want_k);
      EXPECT_GT(want_value,
                on_grid.*(field == &OcPoint::asn ? &OcSummary::max_asn : &OcSummary::aoql));
    }
    // The other figures stay the grid's.
    EXPECT_EQ(s.lots, grid.size());
    EXPECT_EQ(s.asn_k1, on_grid.asn_k1);
    EXPECT_EQ(s.actual_beta, on_grid.actual_beta);
  }
}

// Curves made up for the purpose, given k by k: a plateau, which is reached
// where it starts, between grid points; a peak beyond the grid's last point,
// climbed to; and a rise without end, where the refinement stops at its
// limit with the largest it found.
TEST(EvaluationTest, RefinementFollowsTheValuesPastTheGridAndStopsAtItsLimit) {
  struct Curve {
    const char* name;
    int32_t lot_size;
    std::vector<int32_t> grid;
    double (*asn)(int32_t);
    double want_asn;
    int32_t want_asn_k;
    LargestSearch want;
  };
  const Curve curves[] = {
      {"plateau from k = 150",
       1000,
       {0, 100, 200, 300, 1000},
       [](int32_t k) { return std::min(k, 150) + 0.0; },
       150.0,
       150,
       LargestSearch::kRefined},
      {"peak at k = 5000 past the last grid point 1000",
       10000,
       {0, 500, 1000},
       [](int32_t k) { return 1e4 - (k - 5000.0) * (k - 5000.0) / 1e4; },
       1e4,
       5000,
       LargestSearch::kRefined},
      {"rising to N = 10^6",
       1000000,
       {0, 100, 200},
       [](int32_t k) { return k + 0.0; },
       -1.0,
       -1,
       LargestSearch::kStopped},
  };
  for (const Curve& c : curves) {
    SCOPED_TRACE(c.name);
    std::size_t evaluated = 0;
    auto points_of = [&](std::span<const int32_t> ks) {
      std::vector<OcPoint> points;
      for (const int32_t k : ks) {
        OcPoint point;
        point.k = k;
        point.asn = c.asn(k);
        point.aoq = 1.0 - std::abs(k - 50) / 1e6;  // its largest at k = 50
        points.push_back(point);
      }
      return points;
    };
    const std::vector<OcPoint> grid = points_of(c.grid);
    // summarize_oc() needs K1 and K2 among the points: 0 and the grid's next.
    LotParameters p;
    p.N = c.lot_size;
    p.K1 = c.grid[0];
    p.K2 = c.grid[1];
    OcSummary s = summarize_oc(p, grid);
    refine_largest(s, grid, c.lot_size, [&](std::span<const int32_t> ks) {
      evaluated += ks.size();
      return points_of(ks);
    });
    EXPECT_EQ(s.max_asn_search, c.want);
    EXPECT_EQ(s.refined_lots, evaluated);
    if (c.want == LargestSearch::kRefined) {
      EXPECT_EQ(s.max_asn, c.want_asn);
      EXPECT_EQ(s.max_asn_k, c.want_asn_k);
    } else {
      // The largest found, past every grid point, within the work allowed.
      EXPECT_GT(s.max_asn_k, c.grid.back());
      EXPECT_EQ(s.max_asn, c.asn(s.max_asn_k));
      EXPECT_LE(evaluated, 2 * kRefineLimit);
    }
    EXPECT_EQ(s.aoql_search, LargestSearch::kRefined);
    EXPECT_EQ(s.aoql_k, 50);
    EXPECT_EQ(s.aoql, 1.0);
  }
}

TEST(EvaluationTest, WalksStoppedBelowTheCutCountAsUndecided) {
  // A lot of 2^21 items whose plan rejects at the first nonconforming item
  // and closes at sample size 2^20 accepting none: k = 0, 1 and 2 keep an
  // open chance of a fair fraction to the end, where it is decided; with
  // k = 2000 or 50000 less than 1e-300 is left open long before the end
  // (after about 6 * 10^5 and 3 * 10^4 items), where the walk stops.
  const LotParameters p = corrected_parameters({2097152, 1, 2, 0.95, 0.90}).params;
  SamplingPlan plan(p.N);
  plan.append_through((1 << 20) - 1, {0, std::nullopt, 1});
  plan.append_through(1 << 20, {0, 0, 1});
  const Evaluation e = evaluate_plan(p, plan, std::vector<int32_t>{0, 1, 2, 2000, 50000}, 2);
  double largest = 0.0;
  int32_t largest_k = 0;
  for (const OcPoint& point : e.points) {
    SCOPED_TRACE(point.k);
    EXPECT_EQ(point.cut_at > 0, point.k >= 2000);
    EXPECT_EQ(point.p_undecided, point.cut_mass);
    if (point.cut_mass > largest) {
      largest = point.cut_mass;
      largest_k = point.k;
    }
  }
  EXPECT_EQ(e.summary.cut_lots, 2u);
  EXPECT_EQ(e.summary.cut_mass, largest);
  EXPECT_GT(largest, 0.0);
  EXPECT_LT(largest, kUndecidedCut);
  // The verdict counts that probability as undecided, under its own rule:
  // far below the tolerance, it is no shortfall.
  EXPECT_EQ(e.verdict.largest_undecided, largest);
  EXPECT_EQ(e.verdict.largest_undecided_k, largest_k);
  EXPECT_FALSE(e.verdict.undecided);
}

}  // namespace
}  // namespace kestor
