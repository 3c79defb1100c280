#include "engine/calibrated_design.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/corrections.h"
#include "engine/exact_oc_reference.h"
#include "engine/exact_search.h"
#include "engine/oc_curve.h"
#include "engine/single_plan.h"

namespace kestor {
namespace {

using testing::exact_oc;

LotParameters lot(int32_t N, int32_t K1, int32_t K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}).params;
}

/// The risk a level asks for, read as the decimal it was typed as.
mpq_class asked(double level, int places) {
  mpz_class scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  mpq_class q(mpz_class(static_cast<long>(std::llround(level * std::pow(10.0, places)))), scale);
  q.canonicalize();
  return 1 - q;
}

struct Case {
  int32_t N, K1, K2;
  double accept, reject;
  int places;  ///< Decimal places of the two levels as typed.
};

/// Checks the design's plan by the exact rational recursion: both risks at
/// most those asked, J as reported.
void expect_meets(const Case& c, const PlanDesign& design, const CalibrationReport& report) {
  const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
  const testing::ExactOc at_k1 = exact_oc(design.plan, p.K1);
  const testing::ExactOc at_k2 = exact_oc(design.plan, p.K2);
  EXPECT_LE(at_k1.reject, asked(c.accept, c.places)) << at_k1.reject.get_d();
  EXPECT_LE(at_k2.accept, asked(c.reject, c.places)) << at_k2.accept.get_d();
  EXPECT_EQ(at_k1.undecided + at_k2.undecided, 0);
  const double j = mpq_class((at_k1.asn + at_k2.asn) / 2).get_d();
  EXPECT_NEAR(report.j, j, 1e-12 * j);
  EXPECT_NEAR(mean_asn(design.plan, p.K1, p.K2), j, 1e-12 * j);
  EXPECT_LE(mpq_class(report.alpha.low), at_k1.reject);
  EXPECT_GE(mpq_class(report.alpha.high), at_k1.reject);
}

TEST(CalibratedDesignTest, PlansMeetBothRisksExactly) {
  // Everyday lots, a lot whose best plans hit alpha = 1/10 exactly, risks
  // of 0, wide and narrow K2 / K1.
  for (const Case& c :
       {Case{100, 2, 10, 0.95, 0.90, 2}, Case{50, 1, 5, 0.9, 0.9, 1}, Case{60, 2, 6, 0.99, 0.95, 2},
        Case{150, 3, 12, 0.95, 0.9, 2}, Case{120, 10, 15, 0.8, 0.9, 1},
        Case{30, 1, 29, 0.95, 0.9, 2}, Case{100, 2, 10, 1.0, 0.9, 1},
        Case{100, 2, 10, 0.95, 1.0, 2}, Case{40, 2, 10, 1.0, 1.0, 1}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.N << ", " << c.K1 << ", " << c.K2 << ", " << c.accept << ", " << c.reject);
    const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
    // The plan type judges from 2 items on, the single plan may take one.
    const int32_t single = std::max(exact_single_plan(p).n, 2);
    for (const std::optional<int32_t> max_n :
         {std::optional<int32_t>(), std::optional<int32_t>(single),
          std::optional<int32_t>(2 * single)}) {
      SCOPED_TRACE(max_n ? *max_n : 0);
      CalibrationReport report;
      const PlanDesign design = design_calibrated_plan(p, max_n, {}, &report);
      ASSERT_EQ(design.end, DesignEnd::kComplete);
      ASSERT_TRUE(design.plan.complete());
      if (max_n) {
        EXPECT_LE(design.plan.last_sample_size(), *max_n);
      }
      expect_meets(c, design, report);
      // The limits reported give the plan, with room on either side.
      LogRatio ratio(p.N, p.K1, p.K2);
      if (!max_n) {
        EXPECT_EQ(sprt_plan(ratio, report.limits, p.N), design.plan);
      }
      EXPECT_GT(report.reject_margin, report.ratio_error);
      EXPECT_GT(report.accept_margin, report.ratio_error);
    }
  }
  // The tie: the plan found meets alpha = 1/10 to the last bit.
  const PlanDesign tie = design_calibrated_plan(lot(50, 1, 5, 0.9, 0.9), std::nullopt);
  EXPECT_EQ(exact_oc(tie.plan, 1).reject, mpq_class(1, 10));
}

/// The least J over every plan of the test's form whose limits lie in
/// [a_lo, a_hi] x [b_lo, b_hi]: a plan changes only where a limit crosses a
/// level ln R(n, d), so one pair in each gap between neighbouring levels
/// gives every such plan. Each plan's risks and ASNs come from
/// evaluate_lot(); a pair counts when its risks are within 1e-12 above the
/// asked ones, so the best is never worse for being judged in doubles.
double best_over_levels(const LotParameters& p, double a_lo, double a_hi, double b_lo,
                        double b_hi) {
  LogRatio ratio(p.N, p.K1, p.K2);
  std::vector<double> levels;
  for (int64_t n = 0; n <= p.N; ++n) {
    for (int64_t d = 0; d <= n; ++d) {
      const double v = ratio(n, d);
      if (std::isfinite(v)) levels.push_back(v);
    }
  }
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  auto gaps = [&](double lo, double hi) {
    std::vector<double> mids;
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
      const double mid = levels[i] + (levels[i + 1] - levels[i]) / 2;
      if (mid >= lo && mid <= hi) mids.push_back(mid);
    }
    return mids;
  };
  OcWorkspace workspace;
  double best = INFINITY;
  for (const double a : gaps(a_lo, a_hi)) {
    for (const double b : gaps(b_lo, b_hi)) {
      const SamplingPlan plan = sprt_plan(ratio, {a, b}, p.N);
      const OcPoint k1 = evaluate_lot(plan, p.K1, workspace);
      if (k1.p_reject > p.alpha + 1e-12) continue;
      const OcPoint k2 = evaluate_lot(plan, p.K2, workspace);
      if (k2.p_accept > p.beta + 1e-12) continue;
      best = std::min(best, (k1.asn + k2.asn) / 2);
    }
  }
  return best;
}

TEST(CalibratedDesignTest, NoWorseThanEveryPlanOfItsFormNearby) {
  // Every plan whose limits lie in a wide box around Wald's (ln 18 = 2.89,
  // ln(0.1 / 0.95) = -2.25 at 0.95/0.90): the design may not fall more than
  // 0.5 % behind the best of them.
  struct Box {
    Case c;
    double a_lo, a_hi, b_lo, b_hi;
  };
  for (const Box& s : {Box{{100, 2, 10, 0.95, 0.90, 2}, 0.5, 4.0, -4.0, -1.0},
                       Box{{60, 2, 6, 0.95, 0.90, 2}, 0.5, 4.0, -4.0, -1.0},
                       Box{{80, 3, 6, 0.9, 0.9, 1}, 0.3, 3.5, -3.5, -0.5},
                       Box{{150, 3, 12, 0.95, 0.9, 2}, 0.5, 4.0, -4.0, -1.0},
                       Box{{120, 5, 10, 0.99, 0.95, 2}, 2.0, 6.0, -5.0, -1.5},
                       Box{{50, 1, 5, 0.9, 0.9, 1}, 0.3, 4.0, -4.0, -0.5},
                       Box{{200, 8, 16, 0.95, 0.9, 2}, 1.0, 4.0, -4.0, -1.0}}) {
    const Case& c = s.c;
    SCOPED_TRACE(::testing::Message() << c.N << ", " << c.K1 << ", " << c.K2);
    const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
    const double best = best_over_levels(p, s.a_lo, s.a_hi, s.b_lo, s.b_hi);
    CalibrationReport report;
    const PlanDesign design = design_calibrated_plan(p, std::nullopt, {}, &report);
    expect_meets(c, design, report);
    EXPECT_LE(report.j, best * 1.005) << "best " << best;
  }
}

TEST(CalibratedDesignTest, FiguresOfTheEverydayLots) {
  // J of the calibrated plans in the table of the design note (a prototype
  // in floats with exact rational checks), to the two decimals given there.
  struct Figure {
    int32_t N, K1, K2;
    double j;
  };
  for (const Figure& f :
       {Figure{100, 2, 10, 24.09}, Figure{1000, 10, 50, 64.04}, Figure{5000, 50, 250, 69.09},
        Figure{1000000, 10000, 50000, 70.45}, Figure{500, 5, 25, 59.03}}) {
    const LotParameters p = lot(f.N, f.K1, f.K2, 0.95, 0.90);
    CalibrationReport report;
    const PlanDesign design = design_calibrated_plan(p, std::nullopt, {}, &report);
    EXPECT_NEAR(report.j, f.j, 0.005) << f.N;
    // Wald's limits on the same exact ratios cost more items.
    EXPECT_LT(report.j, mean_asn(design_exact_plan(p).plan, p.K1, p.K2)) << f.N;
    EXPECT_LE(report.alpha.high, 0.05);
    EXPECT_LE(report.beta.high, 0.1);
  }
}

TEST(CalibratedDesignTest, LargestSampleSizeClosesTheLastRow) {
  const Case c{1000, 10, 50, 0.95, 0.90, 2};
  const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
  const int32_t single = exact_single_plan(p).n;
  double unbounded = 0.0;
  {
    CalibrationReport report;
    design_calibrated_plan(p, std::nullopt, {}, &report);
    unbounded = report.j;
  }
  for (const int32_t M : {single, single + single / 4, 2 * single}) {
    SCOPED_TRACE(M);
    CalibrationReport report;
    const PlanDesign design = design_calibrated_plan(p, M, {}, &report);
    ASSERT_EQ(design.end, DesignEnd::kComplete);
    // The unbounded plan runs to 465 items: this one stops at M, closing
    // there with the acceptance number reported.
    ASSERT_EQ(design.plan.last_sample_size(), M);
    ASSERT_TRUE(report.final_acceptance);
    EXPECT_EQ(design.plan.last_row().acceptance, *report.final_acceptance);
    EXPECT_EQ(design.plan.last_row().rejection, *report.final_acceptance + 1);
    expect_meets(c, design, report);
    EXPECT_LT(report.j, M);
    EXPECT_GE(report.j, unbounded - 0.5);
  }
}

TEST(CalibratedDesignTest, TooSmallALargestSampleSizeIsReportedWithTheLeastThatWorks) {
  const LotParameters p = lot(1000, 10, 50, 0.95, 0.90);
  const int32_t single = exact_single_plan(p).n;
  for (const int32_t M : {1, 2, single / 2, single - 10}) {
    SCOPED_TRACE(M);
    const PlanDesign design = design_calibrated_plan(p, M);
    ASSERT_EQ(design.end, DesignEnd::kInfeasible);
    EXPECT_EQ(design.plan.last_sample_size(), 0);
    const int32_t least = design.least_max_n;
    EXPECT_GT(least, M);
    EXPECT_LE(least, single);
    const PlanDesign at_least = design_calibrated_plan(p, least);
    ASSERT_EQ(at_least.end, DesignEnd::kComplete);
    const testing::ExactOc k1 = exact_oc(at_least.plan, p.K1);
    const testing::ExactOc k2 = exact_oc(at_least.plan, p.K2);
    EXPECT_LE(k1.reject, mpq_class(1, 20));
    EXPECT_LE(k2.accept, mpq_class(1, 10));
    if (least - 1 > M) {
      EXPECT_EQ(design_calibrated_plan(p, least - 1).end, DesignEnd::kInfeasible);
    }
  }
}

}  // namespace
}  // namespace kestor
