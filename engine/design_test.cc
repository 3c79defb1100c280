#include "engine/design.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/corrections.h"
#include "engine/exact_oc_reference.h"
#include "engine/exact_search.h"
#include "engine/plan_enumeration_test_support.h"
#include "engine/plan_risks.h"
#include "engine/single_plan.h"

namespace kestor {
namespace {

/// The lot as kestor-oc corrects it, K1 = 0 a lot of its own.
LotParameters lot(int32_t N, int32_t K1, int32_t K2, double accept, double reject) {
  return corrected_parameters({N, K1, K2, accept, reject}, LeastLowNumber::kZero).params;
}

DesignRequest request(DesignKind kind, std::optional<int32_t> max_n = std::nullopt) {
  DesignRequest r;
  r.kind = kind;
  if (max_n) r.max_n = {MaxN::Kind::kGiven, *max_n};
  return r;
}

/// True iff the plan's exact risks, in GMP rationals, are within those asked.
bool exactly_meets(const LotParameters& p, const SamplingPlan& plan) {
  const testing::ExactOc one = testing::exact_oc(plan, p.K1);
  const testing::ExactOc two = testing::exact_oc(plan, p.K2);
  return one.undecided == 0 && two.undecided == 0 &&
         one.reject <= testing::asked_risk(p.one_minus_alpha) &&
         two.accept <= testing::asked_risk(p.one_minus_beta);
}

/// Wald's plan cut at M with final acceptance number c, from the rows of
/// the exact search's plan.
SamplingPlan cut_at(const SamplingPlan& wald, int32_t M, int32_t c) {
  SamplingPlan plan(wald.lot_size());
  for (int32_t n = 2; n < M; ++n) plan.append(wald.row(n));
  plan.append(PlanRow{M, c, c + 1});
  return plan;
}

const char* kind_name(DesignKind k) {
  return k == DesignKind::kSprt ? "sprt" : k == DesignKind::kCalibrated ? "calibrated" : "optimal";
}

// Every design of every tiny lot against every plan of the lot: the risks
// of each plan hold exactly (Wald's own plan excepted, whose risks the exact
// check must then read as they are), the certificates are never above the
// least J of the plans they cover, and the least-items design reaches it.
TEST(DesignTest, TinyLotsAgainstEveryPlan) {
  struct Tiny {
    int N, K1, K2;
    double accept, reject;
  };
  const Tiny lots[] = {
      {6, 1, 3, 0.9, 0.8},
      {7, 1, 4, 0.9, 0.8},
      {8, 1, 3, 0.8, 0.8},
      {8, 2, 5, 0.8, 0.7},
      {8, 1, 5, 0.95, 0.95},
      {10, 1, 4, 0.9, 0.8},
      {10, 2, 5, 0.8, 0.8},
      {12, 2, 6, 0.9, 0.8},
      {12, 1, 4, 0.8, 0.8},
      {12, 3, 8, 0.95, 0.9},
      {12, 2, 5, 0.7, 0.6},
      // K1 = 0: a lot is accepted only when no nonconforming item was seen.
      {6, 0, 2, 0.9, 0.8},
      {8, 0, 3, 0.95, 0.9},
      {10, 0, 1, 0.9, 0.8},
      {12, 0, 4, 0.95, 0.9},
      {12, 0, 6, 1.0, 0.95},
      {11, 0, 2, 0.5, 0.5},
  };
  int designs = 0, wald_missed = 0;
  for (const Tiny& t : lots) {
    const LotParameters p = lot(t.N, t.K1, t.K2, t.accept, t.reject);
    const mpq_class all = testing::least_j(p, t.N);
    for (const DesignKind kind :
         {DesignKind::kSprt, DesignKind::kCalibrated, DesignKind::kOptimal}) {
      for (const std::optional<int32_t> M : {std::optional<int32_t>{}, std::optional{t.N - 3}}) {
        SCOPED_TRACE(::testing::Message()
                     << t.N << " " << t.K1 << " " << t.K2 << " " << t.accept << " " << t.reject
                     << " " << kind_name(kind) << " M=" << (M ? *M : 0));
        const DesignedPlan d = design_plan(p, request(kind, M));
        const mpq_class within = M ? testing::least_j(p, *M) : all;
        if (all >= 0) {
          EXPECT_LE(d.certificate.all_plans, all.get_d() + 1e-12);
        }
        if (M && within >= 0) {
          ASSERT_TRUE(d.certificate.within_max_n);
          EXPECT_LE(*d.certificate.within_max_n, within.get_d() + 1e-12);
        }
        if (d.design.end == DesignEnd::kInfeasible) {
          // Only a bound that no plan of any design meets leaves the least-items design without
          // one.
          if (kind == DesignKind::kOptimal) {
            EXPECT_LT(within, 0);
          }
          continue;
        }
        ++designs;
        const SamplingPlan& plan = d.design.plan;
        ASSERT_TRUE(plan.complete());
        if (M) {
          EXPECT_LE(plan.last_sample_size(), *M);
        }
        const testing::Counts one = testing::exact_counts(plan, p.K1);
        const testing::Counts two = testing::exact_counts(plan, p.K2);
        const bool alpha = one.reject <= testing::risk_limit(p.one_minus_alpha, p.N);
        const bool beta = two.accept <= testing::risk_limit(p.one_minus_beta, p.N);
        const mpq_class j(one.items + two.items, 2 * testing::factorial(p.N));
        EXPECT_NEAR(d.j, j.get_d(), 1e-12);
        if (kind == DesignKind::kSprt && !M) {
          // Wald's limits may miss: the exact check says so.
          StoredPlanRows rows(plan);
          RiskJudge judge;
          EXPECT_EQ(judge.within(rows, p.K1, Outcome::kReject, RiskLimit::asked(p.one_minus_alpha)),
                    alpha);
          EXPECT_EQ(judge.within(rows, p.K2, Outcome::kAccept, RiskLimit::asked(p.one_minus_beta)),
                    beta);
          if (!alpha || !beta) ++wald_missed;
          continue;
        }
        // A plan held to M is Wald's own only where it closes by M.
        if (kind == DesignKind::kSprt && plan == design_exact_plan(p).plan) {
          if (!alpha || !beta) ++wald_missed;
          continue;
        }
        EXPECT_TRUE(alpha && beta);
        EXPECT_GE(j, within);
        // The design walks every plan of a lot this small: the least J.
        if (kind == DesignKind::kOptimal) {
          EXPECT_EQ(j, within);
        }
      }
    }
  }
  std::printf("tiny lots: %d designs checked, Wald's own plan missing a risk on %d\n", designs,
              wald_missed);
  EXPECT_GT(designs, 55);
}

/// The least sample size from `from` on at which a lot of K2 nonconforming
/// items shows none with a probability C(N - K2, n) / C(N, n) of at most
/// `limit`, in GMP rationals, factor by factor.
int32_t first_clean_sample_within(int32_t N, int32_t K2, const mpq_class& limit, int32_t from = 2) {
  mpq_class clean = 1;
  for (int32_t n = 1;; ++n) {
    clean *= mpq_class(N - K2 - (n - 1), N - (n - 1));
    if (n >= from && clean <= limit) return n;
  }
}

// K1 = 0: every path of the lot of K1 shows no nonconforming item, so a plan
// that meets alpha < 1 accepts that path, and every count of 1 or more can
// reject at once. Wald's ratio is infinite at the first nonconforming item:
// it rejects at d >= 1 and accepts at the first n where C(N - K2, n) / C(N,
// n) <= B; the designs that hold the exact risks accept at the first n where
// that is at most beta, the least J of any plan of the plan type. Each design
// against that rule in exact rationals, small lots to the largest.
TEST(DesignTest, ZeroLowNumberAcceptsOnlyAClean) {
  struct Lot {
    int32_t N, K2;
    double accept, reject;
  };
  const Lot lots[] = {{100, 10, 0.95, 0.90},
                      {1000, 1, 0.95, 0.90},
                      {5000, 250, 0.99, 0.95},
                      {50, 3, 0.5, 0.5},
                      {20, 19, 0.95, 0.9},
                      {100000, 100, 1.0, 0.9},
                      {2147483647, 2147483, 0.95, 0.9}};
  for (const Lot& l : lots) {
    const LotParameters p = lot(l.N, 0, l.K2, l.accept, l.reject);
    ASSERT_EQ(p.K1, 0);
    const int32_t wald = first_clean_sample_within(l.N, l.K2, mpq_class(p.accept_limit));
    const int32_t least = first_clean_sample_within(l.N, l.K2, testing::asked_risk(l.reject));
    for (const DesignKind kind :
         {DesignKind::kSprt, DesignKind::kCalibrated, DesignKind::kOptimal}) {
      SCOPED_TRACE(::testing::Message() << l.N << " 0 " << l.K2 << " " << l.accept << " "
                                        << l.reject << " " << kind_name(kind));
      const DesignedPlan d = design_plan(p, request(kind));
      ASSERT_EQ(d.design.end, DesignEnd::kComplete);
      const int32_t closes = kind == DesignKind::kSprt ? wald : least;
      const SamplingPlan& plan = d.design.plan;
      ASSERT_EQ(plan.last_sample_size(), closes);
      for (const PlanRow& step : plan.steps()) {
        EXPECT_EQ(step.rejection, 1) << "n = " << step.n;
        EXPECT_EQ(step.acceptance, step.n == closes ? std::optional<int32_t>(0) : std::nullopt)
            << "n = " << step.n;
      }
      EXPECT_LE(d.certificate.all_plans, d.j + 1e-9);
      if (kind != DesignKind::kSprt) {
        // One item below the first clean sample no plan of the plan type
        // meets beta; at it the plan is the same.
        if (least > 2) {
          EXPECT_EQ(design_plan(p, request(kind, least - 1)).design.end, DesignEnd::kInfeasible);
        }
        if (least < l.N) {
          EXPECT_EQ(design_plan(p, request(kind, least)).design.plan, plan);
        }
      }
    }
    if (l.N <= 1000) {
      EXPECT_TRUE(exactly_meets(p, design_plan(p, request(DesignKind::kOptimal)).design.plan));
    }
    // The single sampling plan, held to the levels as typed, is the least
    // clean sample, of one item too.
    char typed[2][32];
    std::snprintf(typed[0], sizeof typed[0], "%.15g", l.accept);
    std::snprintf(typed[1], sizeof typed[1], "%.15g", l.reject);
    RawParameters raw{l.N,
                      0,
                      l.K2,
                      l.accept,
                      l.reject,
                      read_exact_decimal(typed[0]),
                      read_exact_decimal(typed[1])};
    const SinglePlan single =
        exact_single_plan(corrected_parameters(raw, LeastLowNumber::kZero).params);
    EXPECT_EQ(single.n, first_clean_sample_within(l.N, l.K2, testing::asked_risk(l.reject), 1));
    EXPECT_EQ(single.c, 0);
  }
}

// Wald's plan held to M: unchanged where it closes by M and meets both
// risks; else the rows before M (or before the sample size where it closes,
// if sooner) are Wald's, and that row closes at the final acceptance number
// of most room among those whose exact risks hold, found here by trying
// every c in exact rationals.
TEST(DesignTest, SprtHeldToMaxNClosesWithTheRoomiestFinalRow) {
  struct Case {
    int N, K1, K2;
    double accept, reject;
    int M;
  };
  const Case cases[] = {{100, 2, 10, 0.95, 0.90, 51}, {100, 2, 10, 0.95, 0.90, 60},
                        {200, 3, 30, 0.9, 0.8, 59},   {200, 3, 30, 0.9, 0.8, 80},
                        {120, 4, 24, 0.95, 0.9, 40},  {120, 4, 24, 0.95, 0.9, 45}};
  int tried = 0, fallbacks = 0, cuts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.N << " " << c.K1 << " " << c.K2 << " M=" << c.M);
    const LotParameters p = lot(c.N, c.K1, c.K2, c.accept, c.reject);
    const SamplingPlan wald = design_exact_plan(p).plan;
    const DesignedPlan d = design_plan(p, request(DesignKind::kSprt, c.M));
    ++tried;
    if (wald.last_sample_size() <= c.M && exactly_meets(p, wald)) {
      EXPECT_EQ(d.design.plan, wald);
      continue;
    }
    const int32_t M = std::min(c.M, wald.last_sample_size());
    const mpq_class alpha0 = testing::asked_risk(p.one_minus_alpha);
    const mpq_class beta0 = testing::asked_risk(p.one_minus_beta);
    // The least share of its limit either risk leaves unused; nothing
    // where a risk is passed.
    auto room = [&](const SamplingPlan& plan) -> std::optional<mpq_class> {
      const testing::ExactOc one = testing::exact_oc(plan, p.K1);
      const testing::ExactOc two = testing::exact_oc(plan, p.K2);
      if (one.reject > alpha0 || two.accept > beta0) return std::nullopt;
      return std::min(mpq_class(1 - one.reject / alpha0), mpq_class(1 - two.accept / beta0));
    };
    std::optional<int32_t> roomiest;
    mpq_class best_room;
    for (int32_t f = 0; f <= M; ++f) {
      const std::optional<mpq_class> r = room(cut_at(wald, M, f));
      if (r && (!roomiest || *r > best_room)) roomiest = f, best_room = *r;
    }
    if (!roomiest) {
      // No final row works: before Wald's plan closes the bound is
      // infeasible; where it closes, the design is Wald's own plan.
      if (M < wald.last_sample_size()) {
        EXPECT_EQ(d.design.end, DesignEnd::kInfeasible);
      } else {
        EXPECT_EQ(d.design.plan, wald);
      }
      ++fallbacks;
      continue;
    }
    ASSERT_EQ(d.design.end, DesignEnd::kComplete);
    // Wald's rows, then a closing row at M of the most room (final
    // acceptance numbers beyond the counts open at M give the same plan).
    const SamplingPlan& plan = d.design.plan;
    ASSERT_EQ(plan.last_sample_size(), M);
    for (int32_t n = 2; n < M; ++n) EXPECT_EQ(plan.row(n), wald.row(n)) << "n = " << n;
    EXPECT_TRUE(plan.last_row().closes());
    EXPECT_EQ(room(plan), best_room);
    EXPECT_EQ(d.max_n, c.M);
    ++cuts;
  }
  EXPECT_EQ(tried, 6);
  EXPECT_GE(cuts, 3);
  EXPECT_GE(fallbacks, 1);
}

// A largest sample size no final row meets: the design names the least M
// that works, which works where the one below it does not.
TEST(DesignTest, InfeasibleMaxNNamesTheLeastThatWorks) {
  const LotParameters p = lot(100, 2, 10, 0.95, 0.90);
  const SamplingPlan wald = design_exact_plan(p).plan;
  for (const DesignKind kind : {DesignKind::kSprt, DesignKind::kCalibrated}) {
    SCOPED_TRACE(kind_name(kind));
    const DesignedPlan d = design_plan(p, request(kind, 20));
    ASSERT_EQ(d.design.end, DesignEnd::kInfeasible);
    const int32_t least = d.design.least_max_n;
    ASSERT_GT(least, 20);
    const DesignedPlan at = design_plan(p, request(kind, least));
    ASSERT_EQ(at.design.end, DesignEnd::kComplete);
    EXPECT_LE(at.design.plan.last_sample_size(), least);
    EXPECT_TRUE(exactly_meets(p, at.design.plan));
    EXPECT_EQ(design_plan(p, request(kind, least - 1)).design.end, DesignEnd::kInfeasible);
    if (kind == DesignKind::kSprt) {
      // No final acceptance number at all works one below.
      for (int32_t f = 0; f < least - 1; ++f) {
        EXPECT_FALSE(exactly_meets(p, cut_at(wald, least - 1, f))) << "c = " << f;
      }
    }
  }
}

TEST(DesignTest, ResolvesTheLargestSampleSize) {
  const LotParameters p = lot(1000, 10, 50, 0.95, 0.90);
  const int32_t single = exact_single_plan(p).n;
  struct Case {
    DesignKind kind;
    MaxN max_n;
    std::optional<int32_t> resolved;
  };
  const Case cases[] = {
      {DesignKind::kOptimal, {}, 2 * single},
      {DesignKind::kSprt, {}, std::nullopt},
      {DesignKind::kCalibrated, {}, std::nullopt},
      {DesignKind::kOptimal, {MaxN::Kind::kNone, 0}, std::nullopt},
      {DesignKind::kSprt, {MaxN::Kind::kSingle, 0}, single},
      {DesignKind::kOptimal, {MaxN::Kind::kGiven, 300}, 300},
      {DesignKind::kCalibrated, {MaxN::Kind::kGiven, 1000}, std::nullopt},
      {DesignKind::kCalibrated, {MaxN::Kind::kGiven, 5000}, std::nullopt},
      {DesignKind::kOptimal, {MaxN::Kind::kGiven, 999}, 999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolved_max_n(p, DesignRequest{c.kind, c.max_n}), c.resolved)
        << kind_name(c.kind) << " " << static_cast<int>(c.max_n.kind) << " " << c.max_n.value;
  }
  // The default of the least-items design on a lot where twice the single
  // plan's n reaches the lot's size: no bound.
  const LotParameters small = lot(20, 6, 16, 0.9, 0.8);
  if (2 * exact_single_plan(small).n >= 20) {
    EXPECT_EQ(resolved_max_n(small, DesignRequest{}), std::nullopt);
  }
}

// Every design reports its progress: shares from 0 to 1, never falling,
// ending at 1.
TEST(DesignTest, EveryDesignReportsProgress) {
  const LotParameters p = lot(10000, 100, 500, 0.95, 0.90);
  for (const DesignRequest& r :
       {request(DesignKind::kSprt), request(DesignKind::kSprt, 150),
        request(DesignKind::kCalibrated), request(DesignKind::kCalibrated, 200), DesignRequest{},
        DesignRequest{DesignKind::kOptimal, {MaxN::Kind::kNone, 0}}}) {
    SCOPED_TRACE(kind_name(r.kind));
    std::vector<double> shares;
    design_plan(p, r, [&](double done, int32_t) { shares.push_back(done); });
    ASSERT_FALSE(shares.empty());
    EXPECT_EQ(shares.back(), 1.0);
    for (std::size_t i = 0; i < shares.size(); ++i) {
      EXPECT_GE(shares[i], i == 0 ? 0.0 : shares[i - 1]);
      EXPECT_LE(shares[i], 1.0);
    }
  }
}

// The figures of everyday lots (0.95 / 0.90): the least-items design at its
// default M within 1 % of the bound within M and 1.5 % of the bound over all
// plans, never above the calibrated plan of the same M; the calibrated plan
// within 3 % of the bound over all plans; without a bound, the least-items
// plan closes and meets its risks.
TEST(DesignTest, EverydayLotsReachTheirFigures) {
  struct Lot {
    int32_t N, K1, K2;
  };
  for (const Lot& l : {Lot{1000, 10, 50}, Lot{5000, 50, 250}, Lot{1000000, 10000, 50000}}) {
    SCOPED_TRACE(::testing::Message() << l.N << " " << l.K1 << " " << l.K2);
    const LotParameters p = lot(l.N, l.K1, l.K2, 0.95, 0.90);
    const DesignedPlan optimal = design_plan(p, DesignRequest{});
    ASSERT_EQ(optimal.design.end, DesignEnd::kComplete);
    ASSERT_TRUE(optimal.max_n && optimal.certificate.within_max_n);
    const DesignedPlan same_m = design_plan(p, request(DesignKind::kCalibrated, *optimal.max_n));
    const DesignedPlan calibrated = design_plan(p, request(DesignKind::kCalibrated));
    const double all = optimal.certificate.all_plans;
    EXPECT_LE(optimal.j, 1.01 * *optimal.certificate.within_max_n);
    EXPECT_LE(optimal.j, 1.015 * all);
    EXPECT_LE(*optimal.certificate.within_max_n, optimal.j);
    EXPECT_LE(all, *optimal.certificate.within_max_n + 1e-9);
    if (same_m.design.end != DesignEnd::kInfeasible) {
      EXPECT_LE(optimal.j, same_m.j);
    }
    EXPECT_LE(calibrated.j, 1.03 * calibrated.certificate.all_plans);
    EXPECT_NEAR(calibrated.certificate.all_plans, all, 1e-6 * all);
    for (const DesignedPlan* d : {&optimal, &calibrated}) {
      const PlanRisks r = plan_risks(d->design.plan, p.K1, p.K2);
      EXPECT_LE(r.alpha.high, RiskLimit::asked(p.one_minus_alpha).high());
      EXPECT_LE(r.beta.high, RiskLimit::asked(p.one_minus_beta).high());
    }
  }
  // With no bound, on a lot small enough for exact rationals.
  const LotParameters p = lot(100, 2, 10, 0.95, 0.90);
  const DesignedPlan none =
      design_plan(p, DesignRequest{DesignKind::kOptimal, {MaxN::Kind::kNone, 0}});
  EXPECT_FALSE(none.max_n);
  EXPECT_FALSE(none.certificate.within_max_n);
  ASSERT_EQ(none.design.end, DesignEnd::kComplete);
  EXPECT_TRUE(exactly_meets(p, none.design.plan));
  EXPECT_GE(none.j, none.certificate.all_plans);
}

}  // namespace
}  // namespace kestor
