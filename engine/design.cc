// The designs of kestor-oc and their certificate.
#include "engine/design.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/calibrated_design.h"
#include "engine/enumerated_design.h"
#include "engine/exact_search.h"
#include "engine/oc_curve.h"
#include "engine/optimal_design.h"
#include "engine/plan_risks.h"
#include "engine/single_plan.h"

namespace kestor {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// Wald's rows up to M - 1, then row M: accept at most c, reject the rest.
class TruncatedRows final : public PlanRows {
 public:
  TruncatedRows(const SamplingPlan& wald, int32_t last, int32_t c)
      : wald_(wald), rows_(wald), last_(last), c_(c) {}

  int32_t lot_size() const override { return wald_.lot_size(); }
  int32_t last_sample_size() const override { return last_; }
  void rewind() override {
    rows_.rewind();
    n_ = 1;
  }
  const PlanRow& next() override {
    ++n_;
    if (n_ < last_) return rows_.next();
    row_ = PlanRow{n_, c_, c_ + 1};
    return row_;
  }
  void set_final(int32_t c) { c_ = c; }

 private:
  const SamplingPlan& wald_;
  StoredPlanRows rows_;
  int32_t last_;
  int32_t c_;
  int32_t n_ = 1;
  PlanRow row_;
};

/// The plan's rows up to `last` (a plan that has them).
SamplingPlan prefix(const SamplingPlan& plan, int32_t last) {
  SamplingPlan out(plan.lot_size());
  for (const PlanRow& step : plan.steps()) {
    if (step.n > last) break;
    if (step.n > 2) out.append_through(step.n - 1, out.last_row());
    out.append(step);
  }
  if (out.last_sample_size() >= 2 && out.last_sample_size() < last) {
    out.append_through(last, out.last_row());
  }
  return out;
}

/// Where Wald's plan cut at M holds both risks with some final acceptance
/// number: the interval of those c (empty when lo > hi). alpha falls and beta
/// rises as c rises, so each end is a bisection on exact comparisons.
struct FinalRange {
  int32_t lo = 0;
  int32_t hi = -1;
  bool empty() const { return lo > hi; }
};

class Truncation {
 public:
  Truncation(const LotParameters& p, const SamplingPlan& wald)
      : p_(p),
        wald_(wald),
        alpha_(RiskLimit::asked(p.one_minus_alpha)),
        beta_(RiskLimit::asked(p.one_minus_beta)) {}

  /// The final acceptance numbers at M that keep both risks.
  /// REQUIRES: 2 <= M < the last sample size of Wald's plan.
  FinalRange range(int32_t M) {
    // The counts open at M, from Wald's row M - 1: a(M - 1) + 1 up to r(M -
    // 1). c = a(M - 1) rejects them all, c = r(M - 1) accepts them all, and
    // any c beyond gives the plan of the nearer end.
    int32_t first = 0, last = M;
    if (M > 2) {
      const PlanRow before = wald_.row(M - 1);
      first = std::max(0, before.acceptance.value_or(-1));
      last = before.rejection.value_or(M);
    }
    TruncatedRows rows(wald_, M, first);
    auto alpha_holds = [&](int32_t c) {
      rows.set_final(c);
      return judge_.within(rows, p_.K1, Outcome::kReject, alpha_);
    };
    auto beta_holds = [&](int32_t c) {
      rows.set_final(c);
      return judge_.within(rows, p_.K2, Outcome::kAccept, beta_);
    };
    FinalRange r;
    // The least c whose alpha holds: the largest c accepts the most.
    if (!alpha_holds(last)) return r;
    int32_t lo = first - 1, hi = last;  // alpha fails at lo (or lo is below the range), holds at hi
    while (hi - lo > 1) {
      const int32_t mid = lo + (hi - lo) / 2;
      (alpha_holds(mid) ? hi : lo) = mid;
    }
    r.lo = hi;
    if (!beta_holds(r.lo)) return r;  // hi stays below lo: empty
    lo = r.lo, hi = last + 1;         // beta holds at lo, fails at hi (or hi is above the range)
    while (hi - lo > 1) {
      const int32_t mid = lo + (hi - lo) / 2;
      (beta_holds(mid) ? lo : hi) = mid;
    }
    r.hi = lo;
    return r;
  }

  /// The c of `range` with the most room: the largest least share of its
  /// limit that either risk leaves unused (J is the same for every c).
  int32_t roomiest(int32_t M, FinalRange range) {
    constexpr int32_t kTried = 64;
    TruncatedRows rows(wald_, M, range.lo);
    int32_t best = range.lo;
    double best_room = -kInfinity;
    for (int32_t c = range.lo; c <= range.hi && c < range.lo + kTried; ++c) {
      rows.set_final(c);
      const double a = forward_pass(rows, p_.K1, 0.0, judge_.workspace()).p_reject;
      const double b = forward_pass(rows, p_.K2, 0.0, judge_.workspace()).p_accept;
      const double room = std::min(alpha_.value() > 0 ? 1.0 - a / alpha_.value() : 0.0,
                                   beta_.value() > 0 ? 1.0 - b / beta_.value() : 0.0);
      if (room > best_room) best_room = room, best = c;
    }
    return best;
  }

  SamplingPlan plan(int32_t M, int32_t c) const {
    SamplingPlan out = M > 2 ? prefix(wald_, M - 1) : SamplingPlan(p_.N);
    out.append(PlanRow{M, c, c + 1});
    return out;
  }

 private:
  const LotParameters& p_;
  const SamplingPlan& wald_;
  RiskLimit alpha_;
  RiskLimit beta_;
  RiskJudge judge_;
};

/// True iff the plan's exact risks hold.
bool holds(const LotParameters& params, const SamplingPlan& plan) {
  StoredPlanRows rows(plan);
  RiskJudge judge;
  return judge.within(rows, params.K1, Outcome::kReject,
                      RiskLimit::asked(params.one_minus_alpha)) &&
         judge.within(rows, params.K2, Outcome::kAccept, RiskLimit::asked(params.one_minus_beta));
}

/// Wald's plan held to M items: cut at M (at the sample size where it
/// closes, if that comes first and its own last row misses a risk) with the
/// final row of most room among those that keep both risks, or unchanged
/// where it closes by M and meets both. With no such row at M, kInfeasible
/// and the least M that has one (or, where not even the sample size at
/// which Wald's plan closes has one, that sample size, at which the design
/// is Wald's own plan, as without a bound).
PlanDesign sprt_design(const LotParameters& params, std::optional<int32_t> max_n,
                       const DesignProgress& progress) {
  const int32_t end = max_n.value_or(params.N);
  auto told = [&](int32_t n) {
    if (progress) progress(static_cast<double>(n) / end, n);
  };
  PlanDesign design = design_exact_plan(params, told, nullptr, end);
  if (!max_n) return design;
  const bool closed = design.plan.complete();
  if (closed && holds(params, design.plan)) return design;
  const int32_t M = closed ? design.plan.last_sample_size() : *max_n;
  {
    Truncation cut(params, design.plan);
    const FinalRange range = cut.range(M);
    if (!range.empty()) {
      PlanDesign out;
      out.plan = cut.plan(M, cut.roomiest(M, range));
      out.end = DesignEnd::kComplete;
      return out;
    }
    if (closed) return design;
  }
  // No final row at M keeps both risks: the least M that has one, past M
  // and no later than where Wald's plan closes. The sizes double until one
  // works, then a bisection between the last that failed and the first that
  // worked: the size found works and the one below it does not.
  if (progress) progress(0.5, M);
  const PlanDesign wald = design_exact_plan(params);
  const int32_t closes = wald.plan.last_sample_size();
  Truncation cut(params, wald.plan);
  auto works = [&](int32_t m) { return m >= closes || !cut.range(m).empty(); };
  int32_t fails = M, step = 1;
  int32_t holds_at = std::min(closes, M + 1);
  while (!works(holds_at)) {
    fails = holds_at;
    step *= 2;
    holds_at = std::min(closes, M + step);
  }
  while (holds_at - fails > 1) {
    const int32_t mid = fails + (holds_at - fails) / 2;
    (works(mid) ? holds_at : fails) = mid;
  }
  PlanDesign out;
  out.plan = SamplingPlan(params.N);
  out.end = DesignEnd::kInfeasible;
  out.least_max_n = holds_at;
  return out;
}

/// The share of lots of K1 and of K2 still undecided before the plan's last
/// sample size: what closing there costs the plan.
double reaching_last(const LotParameters& params, const SamplingPlan& plan) {
  const int32_t last = plan.last_sample_size();
  if (last <= 2) return 1.0;
  const SamplingPlan before = prefix(plan, last - 1);
  OcWorkspace workspace;
  return std::max(evaluate_lot(before, params.K1, workspace).p_undecided,
                  evaluate_lot(before, params.K2, workspace).p_undecided);
}

/// The least-items design held to at most M items (none: N). Without a
/// bound, the design runs at a horizon H below N, raised until the plan
/// found leaves at most kTail of the lots undecided when it closes at H, or
/// a larger horizon lowers J by no more than a relative kGain: a plan of H
/// items is a plan of the lot whose risks are those checked, and what the
/// plans of the lot could gain past H no longer shows in J.
OptimalDesign optimal_design(const LotParameters& params, std::optional<int32_t> max_n,
                             const DesignProgress& progress) {
  if (max_n) return design_optimal_plan(params, *max_n);
  constexpr double kTail = 1e-15;
  constexpr double kGain = 1e-9;
  const int32_t single = exact_single_plan(params).n;
  int32_t horizon =
      static_cast<int32_t>(std::min<int64_t>(params.N, std::max<int64_t>(64, 4 * int64_t{single})));
  OptimalDesign best = design_optimal_plan(params, horizon);
  while (horizon < params.N) {
    if (best.end == OptimalEnd::kFound && reaching_last(params, best.design.plan) <= kTail) break;
    if (progress) progress(static_cast<double>(horizon) / params.N, 0);
    horizon = static_cast<int32_t>(std::min<int64_t>(params.N, 2 * int64_t{horizon}));
    OptimalDesign wider = design_optimal_plan(params, horizon);
    if (wider.end == OptimalEnd::kOutOfForm) return wider;
    if (wider.end != OptimalEnd::kFound) continue;
    const bool gained = best.end != OptimalEnd::kFound || wider.j < best.j * (1.0 - kGain);
    if (best.end != OptimalEnd::kFound || wider.j < best.j) best = std::move(wider);
    if (!gained) break;
  }
  return best;
}

/// The certificate over all plans, its search seeded by `start`.
double all_plans_bound(const LotParameters& params, Multipliers start) {
  return lower_bound_J(params, params.N, start).j;
}

}  // namespace

std::string_view design_name(DesignKind kind) {
  switch (kind) {
    case DesignKind::kSprt:
      return "sprt";
    case DesignKind::kCalibrated:
      return "calibrated";
    case DesignKind::kOptimal:
      break;
  }
  return "optimal";
}

std::optional<int32_t> resolved_max_n(const LotParameters& params, const DesignRequest& request) {
  int32_t m = 0;
  switch (request.max_n.kind) {
    case MaxN::Kind::kNone:
      return std::nullopt;
    case MaxN::Kind::kDefault:
      if (request.kind != DesignKind::kOptimal) return std::nullopt;
      // Twice the single plan's items cost the optimal plan a fraction of a
      // percent of J and bound the inspection.
      m = static_cast<int32_t>(
          std::min<int64_t>(2 * int64_t{exact_single_plan(params).n}, params.N));
      break;
    case MaxN::Kind::kSingle:
      m = exact_single_plan(params).n;
      break;
    case MaxN::Kind::kGiven:
      m = request.max_n.value;
      break;
  }
  m = std::max(m, 2);
  if (m >= params.N) return std::nullopt;
  return m;
}

Certificate certify(const LotParameters& params, std::optional<int32_t> max_n) {
  // J is never below 0, and fewer plans can only raise the least J.
  Certificate c;
  Multipliers start;
  if (max_n) {
    const JBound within = lower_bound_J(params, *max_n);
    c.within_max_n = within.j;
    if (std::isfinite(within.j)) start = within.multipliers;
  }
  c.all_plans = all_plans_bound(params, start);
  // J is never below 0, and fewer plans can only raise the least J.
  c.all_plans = std::max(0.0, c.all_plans);
  if (c.within_max_n) c.within_max_n = std::max(c.all_plans, *c.within_max_n);
  return c;
}

DesignedPlan design_plan(const LotParameters& params, const DesignRequest& request,
                         const DesignProgress& progress) {
  DesignedPlan out;
  out.kind = request.kind;
  out.max_n = resolved_max_n(params, request);
  // The design's own share of the work, then the certificate's.
  auto told = [&](double done) {
    if (progress) progress(0.8 * done, 0);
  };
  bool certified = false;
  switch (request.kind) {
    case DesignKind::kSprt:
      out.design = sprt_design(params, out.max_n, [&](double done, int32_t n) {
        if (progress) progress(0.8 * done, n);
      });
      break;
    case DesignKind::kCalibrated:
      out.design = design_calibrated_plan(params, out.max_n, told);
      break;
    case DesignKind::kOptimal: {
      // The calibrated plan of the same M is a plan of at most M items too,
      // and on small lots it can beat what the multipliers reach; the best
      // plan met is the design.
      told(0.0);
      const OptimalDesign optimal = optimal_design(params, out.max_n, [&](double done, int32_t n) {
        if (progress) progress(0.5 * done, n);
      });
      told(0.5);
      PlanDesign calibrated = design_calibrated_plan(params, out.max_n);
      told(0.7);
      double calibrated_j = kInfinity;
      if (calibrated.end != DesignEnd::kInfeasible) {
        calibrated_j = mean_asn(calibrated.plan, params.K1, params.K2);
      }
      if (optimal.end == OptimalEnd::kFound && optimal.j <= calibrated_j) {
        out.design = optimal.design;
      } else {
        out.design = std::move(calibrated);
      }
      // A lot small enough to walk every plan of: the true least J.
      if (params.N <= kEnumeratedLotLimit) {
        const double known = out.design.end == DesignEnd::kInfeasible
                                 ? kInfinity
                                 : mean_asn(out.design.plan, params.K1, params.K2);
        std::optional<SamplingPlan> least =
            least_j_plan(params, out.max_n.value_or(params.N), known);
        if (least) {
          out.design = PlanDesign();
          out.design.plan = std::move(*least);
        }
      }
      // The certificate within M: the design's own, raised by a search of
      // its own seeded where the design's was best; over all plans, seeded
      // likewise.
      if (optimal.end != OptimalEnd::kOutOfForm) {
        const Multipliers seed = optimal.bound_multipliers;
        if (out.max_n) {
          const double searched = lower_bound_J(params, *out.max_n, seed).j;
          out.certificate.within_max_n = std::max(optimal.bound_j, searched);
        }
        out.certificate.all_plans =
            all_plans_bound(params, std::isfinite(optimal.bound_j) ? seed : Multipliers{});
        certified = true;
      }
      break;
    }
  }
  if (out.design.end != DesignEnd::kInfeasible) {
    out.j = mean_asn(out.design.plan, params.K1, params.K2);
  }
  told(1.0);
  if (!certified) out.certificate = certify(params, out.max_n);
  if (certified && params.K1 == 0) {
    // With K1 = 0 the multipliers where the design was best can seed the
    // bound's search far from its best; a search of its own is cheap there
    // (every path of K1 is the one of no nonconforming item), and the larger
    // of two lower bounds is one.
    const Certificate own = certify(params, out.max_n);
    out.certificate.all_plans = std::max(out.certificate.all_plans, own.all_plans);
    if (out.certificate.within_max_n && own.within_max_n) {
      out.certificate.within_max_n = std::max(*out.certificate.within_max_n, *own.within_max_n);
    }
  }
  Certificate& c = out.certificate;
  c.all_plans = std::max(0.0, c.all_plans);
  if (c.within_max_n) c.within_max_n = std::max(c.all_plans, *c.within_max_n);
  if (progress) progress(1.0, 0);
  return out;
}

}  // namespace kestor
