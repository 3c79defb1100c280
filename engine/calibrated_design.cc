// The calibrated design: bisections on the limits, a scan around their
// meeting point, the limits moved to the middle of their gaps.
#include "engine/calibrated_design.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/hypergeometric.h"
#include "engine/lot_group.h"
#include "engine/oc_curve.h"
#include "engine/single_plan.h"

namespace kestor {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
/// The bisections stop when the bracket is this narrow: coarse while the
/// search moves, fine for the pair it keeps.
constexpr double kCoarse = 0x1p-12;
constexpr double kFine = 0x1p-18;
/// The alternation's rounds at most (it stops when neither limit moves,
/// after a few).
constexpr int kRounds = 64;
/// The ASN of a pair comes from a pass that stops once this much is open.
constexpr double kAsnCutoff = 0x1p-40;
/// A bracket starts this wide around its hint and doubles until it holds
/// the edge.
constexpr double kStartStep = 0x1p-4;
/// A limit beyond this (in ln R) decides only impossible counts on any lot
/// a 32-bit count holds: it is taken as infinite.
constexpr double kFar = 0x1p11;
/// The scans: steps of kScanStep on either side of the meeting point, as
/// far as kScanSteps of them or until kPatience steps in a row find nothing
/// better.
constexpr double kScanStep = 0x1p-6;
constexpr int kScanSteps = 24;
constexpr int kPatience = 3;

/// The rows of the test with given limits; with a largest sample size M and
/// a final acceptance number c, row M accepts up to c and rejects the rest.
class CalibratedRows final : public PlanRows {
 public:
  CalibratedRows(LogRatio& ratio, int32_t last, std::optional<int32_t> final_acceptance)
      : sprt_(ratio, {}), lot_size_(ratio.lot_size()), last_(last), final_(final_acceptance) {}

  void set(LogLimits limits) { sprt_.reset(limits); }
  void record(LevelGaps* gaps) { sprt_.record(gaps); }
  int32_t lot_size() const override { return lot_size_; }
  int32_t last_sample_size() const override { return last_; }
  void rewind() override { sprt_.rewind(); }
  const PlanRow& next() override {
    const PlanRow& row = sprt_.next();
    if (!final_ || row.n < last_) return row;
    closing_.n = row.n;
    closing_.acceptance = *final_;
    closing_.rejection = *final_ + 1;
    return closing_;
  }

 private:
  SprtRows sprt_;
  int32_t lot_size_;
  int32_t last_;
  std::optional<int32_t> final_;
  PlanRow closing_;
};

/// A pair of limits and the ASNs of its plan where both risks hold.
struct Candidate {
  LogLimits limits;
  double asn1 = kInfinity;
  double asn2 = kInfinity;
  bool found = false;
  double j() const { return found ? (asn1 + asn2) / 2 : kInfinity; }
};

/// The search for one largest sample size and final acceptance number.
class Search {
 public:
  Search(const LotParameters& lot, LogRatio& ratio, RiskJudge& judge, int32_t last,
         std::optional<int32_t> final_acceptance, const RiskLimit& alpha, const RiskLimit& beta,
         uint64_t& passes)
      : K1_(lot.K1),
        K2_(lot.K2),
        rows_(ratio, last, final_acceptance),
        judge_(judge),
        alpha_(alpha),
        beta_(beta),
        passes_(passes) {}

  bool alpha_holds(double a, double b) {
    rows_.set({a, b});
    ++passes_;
    return judge_.within(rows_, K1_, Outcome::kReject, alpha_);
  }
  bool beta_holds(double a, double b) {
    rows_.set({a, b});
    ++passes_;
    return judge_.within(rows_, K2_, Outcome::kAccept, beta_);
  }
  double asn(double a, double b, int32_t k) {
    rows_.set({a, b});
    ++passes_;
    return forward_pass(rows_, k, kAsnCutoff, judge_.workspace()).asn;
  }

  /// The least a, within `tolerance` from above, at which alpha holds with
  /// b; none when not even a = +infinity holds. The bracket starts `step`
  /// wide on one side of `hint`.
  std::optional<double> least_reject(double b, double hint, double tolerance, double step) {
    if (alpha_.numerator == 0 || hint == kInfinity) return infinite_reject(b);
    step = std::max(step, 2 * tolerance);
    double lo = 0.0;
    double hi = hint;
    if (alpha_holds(hint, b)) {
      for (lo = hi - step; lo > b && alpha_holds(lo, b); lo = hi - step) {
        hi = lo;
        step *= 2;
      }
      lo = std::max(lo, b);
    } else {
      for (lo = hint;; lo = hi) {
        hi = lo + step;
        if (hi > kFar) return infinite_reject(b);
        if (alpha_holds(hi, b)) break;
        step *= 2;
      }
    }
    while (hi - lo > tolerance) {
      const double mid = lo + (hi - lo) / 2;
      (alpha_holds(mid, b) ? hi : lo) = mid;
    }
    return hi;
  }

  /// The largest b, within `tolerance` from below, at which beta holds with
  /// a; none when not even b = -infinity holds. The bracket starts `step`
  /// wide on one side of `hint`.
  std::optional<double> largest_accept(double a, double hint, double tolerance, double step) {
    if (beta_.numerator == 0 || hint == -kInfinity) return infinite_accept(a);
    step = std::max(step, 2 * tolerance);
    double lo = hint;
    double hi = 0.0;
    if (beta_holds(a, hint)) {
      for (hi = lo + step; hi < a && beta_holds(a, hi); hi = lo + step) {
        lo = hi;
        step *= 2;
      }
      hi = std::min(hi, a);
    } else {
      for (hi = hint;; hi = lo) {
        lo = hi - step;
        if (lo < -kFar) return infinite_accept(a);
        if (beta_holds(a, lo)) break;
        step *= 2;
      }
    }
    while (hi - lo > tolerance) {
      const double mid = lo + (hi - lo) / 2;
      (beta_holds(a, mid) ? lo : hi) = mid;
    }
    return lo;
  }

  /// The alternating bisections from `start` until neither limit moves by
  /// more than `tolerance`, and the ASNs there.
  Candidate meet(LogLimits start, double tolerance, double step) {
    double a = alpha_.numerator == 0 ? kInfinity : start.reject;
    double b = beta_.numerator == 0 ? -kInfinity : start.accept;
    Candidate c;
    bool beta_known = false;
    // Each round's brackets start as wide as the limit moved the round before.
    double step_a = step;
    double step_b = step;
    for (int round = 0; round < kRounds; ++round) {
      const std::optional<double> accept = largest_accept(a, b, tolerance, step_b);
      if (!accept) return c;
      const std::optional<double> reject = least_reject(*accept, a, tolerance, step_a);
      if (!reject) return c;
      if (std::isfinite(*accept - b)) step_b = std::fabs(*accept - b);
      if (std::isfinite(*reject - a)) step_a = std::fabs(*reject - a);
      // A step keeps alpha; it keeps beta where a did not rise, as beta
      // rises with a.
      beta_known = *reject <= a;
      const bool moved = !(*accept == b || std::fabs(*accept - b) <= tolerance) ||
                         !(*reject == a || std::fabs(*reject - a) <= tolerance);
      a = *reject;
      b = *accept;
      if (!moved && beta_known) break;
    }
    return complete({a, b}, true, beta_known);
  }

  /// The candidate of `limits`, the risks not known to hold checked, with
  /// both ASNs.
  Candidate complete(LogLimits limits, bool alpha_known, bool beta_known) {
    Candidate c;
    c.limits = limits;
    c.found = (alpha_known || alpha_holds(limits.reject, limits.accept)) &&
              (beta_known || beta_holds(limits.reject, limits.accept));
    if (c.found) {
      c.asn1 = asn(limits.reject, limits.accept, K1_);
      c.asn2 = asn(limits.reject, limits.accept, K2_);
    }
    return c;
  }

  /// The meeting point, the scans around it, and the best pair refined.
  Candidate calibrate(LogLimits start) {
    Candidate best = meet(start, kCoarse, kStartStep);
    if (!best.found) return best;
    const LogLimits corner = best.limits;
    // Along b with a re-solved, and along a with b re-solved, each way
    // until a pair misses a risk or kPatience steps bring nothing better.
    for (const bool along_b : {true, false}) {
      for (const int sign : {-1, 1}) {
        LogLimits at = corner;
        int misses = 0;
        for (int i = 1; i <= kScanSteps && misses < kPatience; ++i) {
          Candidate c;
          if (along_b) {
            if (!std::isfinite(corner.accept)) break;
            const double b = corner.accept + sign * i * kScanStep;
            const std::optional<double> a = least_reject(b, at.reject, kCoarse, kScanStep / 2);
            if (!a || b >= *a) break;
            c = complete({*a, b}, true, false);
          } else {
            if (!std::isfinite(corner.reject)) break;
            const double a = corner.reject + sign * i * kScanStep;
            const std::optional<double> b = largest_accept(a, at.accept, kCoarse, kScanStep / 2);
            if (!b || *b >= a) break;
            c = complete({a, *b}, false, true);
          }
          if (!c.found) break;
          at = c.limits;
          if (c.j() < best.j()) {
            best = c;
            misses = 0;
          } else {
            ++misses;
          }
        }
      }
    }
    // The best pair with the fine tolerance: a lower a where levels lie
    // within the coarse one, which only lowers the ASNs.
    const Candidate fine = meet(best.limits, kFine, 4 * kCoarse);
    return fine.found && fine.j() <= best.j() ? fine : best;
  }

 private:
  std::optional<double> infinite_reject(double b) {
    if (!alpha_holds(kInfinity, b)) return std::nullopt;
    return kInfinity;
  }
  std::optional<double> infinite_accept(double a) {
    if (!beta_holds(a, -kInfinity)) return std::nullopt;
    return -kInfinity;
  }

  int32_t K1_;
  int32_t K2_;
  CalibratedRows rows_;
  RiskJudge& judge_;
  RiskLimit alpha_;
  RiskLimit beta_;
  uint64_t& passes_;
};

/// The plan of `limits` from sample size 2, closed at `last` by c when
/// given, recording the levels its rows compared into `gaps` when given.
SamplingPlan calibrated_plan(LogRatio& ratio, LogLimits limits, int32_t last,
                             std::optional<int32_t> final_acceptance, LevelGaps* gaps = nullptr) {
  CalibratedRows rows(ratio, last, final_acceptance);
  rows.record(gaps);
  rows.set(limits);
  SamplingPlan plan(ratio.lot_size());
  for (int32_t n = 2; n <= last; ++n) {
    const PlanRow& row = rows.next();
    plan.append(row);
    if (row.closes()) break;
  }
  return plan;
}

/// P(d <= c) over c for a sample of n from the lot with k nonconforming: the
/// single sampling plan's OC at n, in doubles, for choosing c.
std::vector<double> sample_cdf(int32_t N, int32_t n, int32_t k) {
  std::vector<double> cdf(static_cast<std::size_t>(n) + 1, 0.0);
  double sum = 0.0;
  for (int32_t x = 0; x <= n; ++x) {
    if (x <= k && n - x <= N - k) sum += hypergeometric_pmf(x, n, k, N);
    cdf[static_cast<std::size_t>(x)] = sum;
  }
  return cdf;
}

/// The acceptance numbers worth trying at M: those of single plans of M
/// items whose double OC meets both risks, widened by one either side.
std::pair<int32_t, int32_t> final_acceptance_range(const LotParameters& lot, int32_t M,
                                                   const RiskLimit& alpha, const RiskLimit& beta) {
  const std::vector<double> at_k1 = sample_cdf(lot.N, M, lot.K1);
  const std::vector<double> at_k2 = sample_cdf(lot.N, M, lot.K2);
  int32_t lo = M;
  int32_t hi = -1;
  // A count above min(M, K1) cannot occur at K1, one below M - (N - K2)
  // not at K2; elsewhere the doubles, with room for their rounding.
  for (int32_t c = 0; c < M; ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (c >= std::min(M, lot.K1) || 1.0 - at_k1[i] <= alpha.value() + 1e-12) lo = std::min(lo, c);
    if (c < M - (lot.N - lot.K2) || at_k2[i] <= beta.value() + 1e-12) hi = std::max(hi, c);
  }
  return {std::max(0, lo - 1), std::min(M - 1, hi + 1)};
}

/// The design for one largest sample size (or none): the best candidate and
/// its final acceptance number.
struct Best {
  Candidate best;
  std::optional<int32_t> final_acceptance;
};

}  // namespace

double mean_asn(const SamplingPlan& plan, int32_t K1, int32_t K2) {
  if (plan.lot_size() <= kShortcutsAbove) {
    // The two lots walked side by side, each to the bits of its own walk.
    const int32_t ks[] = {K1, K2};
    OcPoint points[2];
    LotGroupWorkspace workspace;
    evaluate_lot_group(plan, ks, 0, workspace, points);
    return (points[0].asn + points[1].asn) / 2;
  }
  OcWorkspace workspace;
  return (evaluate_lot(plan, K1, workspace).asn + evaluate_lot(plan, K2, workspace).asn) / 2;
}

namespace {

class Designer {
 public:
  Designer(const LotParameters& lot, const CalibrationProgress& progress)
      : lot_(lot),
        ratio_(lot.N, lot.K1, lot.K2),
        alpha_(RiskLimit::asked(lot.one_minus_alpha)),
        beta_(RiskLimit::asked(lot.one_minus_beta)),
        progress_(progress) {}

  /// Wald's limits, finite, as the starting point.
  LogLimits start() const {
    const double a = std::log(lot_.one_minus_beta / std::max(lot_.alpha, 1e-300));
    const double b = std::log(std::max(lot_.beta, 1e-300) / lot_.one_minus_alpha);
    return {std::min(a, kFar / 2), std::max(b, -kFar / 2)};
  }

  /// The best plan at largest sample size `last` (N: unbounded).
  Best design(int32_t last, bool bounded) {
    Best out;
    if (!bounded) {
      Search search(lot_, ratio_, judge_, last, std::nullopt, alpha_, beta_, passes_);
      out.best = search.calibrate(start());
      return out;
    }
    const auto [lo, hi] = final_acceptance_range(lot_, last, alpha_, beta_);
    // From the middle of the range outwards, while J improves or the plan
    // does not yet meet the risks.
    const int32_t middle = lo + (hi - lo) / 2;
    LogLimits from = start();
    for (const int direction : {1, -1}) {
      double previous = kInfinity;
      for (int32_t c = direction == 1 ? middle : middle - 1; c >= lo && c <= hi; c += direction) {
        Search search(lot_, ratio_, judge_, last, c, alpha_, beta_, passes_);
        const Candidate found = search.calibrate(from);
        if (found.j() < out.best.j()) {
          out.best = found;
          out.final_acceptance = c;
        }
        if (found.found && found.j() >= previous) break;
        if (found.found) previous = found.j();
        if (progress_) progress_(0.5);
      }
    }
    return out;
  }

  LogRatio& ratio() { return ratio_; }
  RiskJudge& judge() { return judge_; }
  const RiskLimit& alpha() const { return alpha_; }
  const RiskLimit& beta() const { return beta_; }
  uint64_t passes() const { return passes_; }

 private:
  const LotParameters& lot_;
  LogRatio ratio_;
  RiskJudge judge_;
  RiskLimit alpha_;
  RiskLimit beta_;
  uint64_t passes_ = 0;
  const CalibrationProgress& progress_;
};

/// The plan of `limits` with each finite limit moved to the middle of the
/// gap between the levels its rows compared, which keeps the plan.
SamplingPlan centred_plan(LogRatio& ratio, LogLimits limits, int32_t last, std::optional<int32_t> c,
                          CalibrationReport* report) {
  LevelGaps g;
  SamplingPlan plan = calibrated_plan(ratio, limits, last, c, &g);
  LogLimits moved = limits;
  if (std::isfinite(limits.reject) && std::isfinite(g.reject_below) &&
      std::isfinite(g.reject_above)) {
    moved.reject = g.reject_below + (g.reject_above - g.reject_below) / 2;
  }
  if (std::isfinite(limits.accept) && std::isfinite(g.accept_below) &&
      std::isfinite(g.accept_above)) {
    moved.accept = g.accept_below + (g.accept_above - g.accept_below) / 2;
  }
  if (report) {
    // An infinite limit has no level on its far side: its margin is infinite.
    auto margin = [](double limit, double below, double above) {
      if (!std::isfinite(limit)) return kInfinity;
      return std::min(limit - below, above - limit);
    };
    report->limits = moved;
    report->reject_margin = margin(moved.reject, g.reject_below, g.reject_above);
    report->accept_margin = margin(moved.accept, g.accept_below, g.accept_above);
    report->ratio_error = ratio.largest_error_bound();
  }
  return plan;
}

}  // namespace

PlanDesign design_calibrated_plan(const LotParameters& lot, std::optional<int32_t> max_n,
                                  const CalibrationProgress& progress, CalibrationReport* report) {
  PlanDesign design;
  design.plan = SamplingPlan(lot.N);
  const bool bounded = max_n && *max_n < lot.N;
  const int32_t last = bounded ? std::max(*max_n, 0) : lot.N;
  Designer designer(lot, progress);
  Best out;
  if (last >= 2) out = designer.design(last, bounded);
  if (!out.best.found) {
    design.end = DesignEnd::kInfeasible;
    // The least M that works: from the single plan's size (or the next
    // above the one asked) up until one works, which N does at the latest;
    // then down while the sizes below work too.
    int32_t least = std::max(exact_single_plan(lot).n, last + 1);
    while (least < lot.N && !designer.design(least, true).best.found) ++least;
    for (int32_t m = least - 1; m > last && m >= 2; --m) {
      if (!designer.design(m, true).best.found) break;
      least = m;
    }
    design.least_max_n = least;
    if (report) {
      report->passes = designer.passes();
      report->counts = designer.judge().counts();
    }
    return design;
  }
  design.plan = centred_plan(designer.ratio(), out.best.limits, last, out.final_acceptance, report);
  design.end = design.plan.complete() ? DesignEnd::kComplete : DesignEnd::kLotEnd;
  if (report) {
    const PlanRisks risks = plan_risks(design.plan, lot.K1, lot.K2);
    report->final_acceptance = out.final_acceptance;
    report->alpha = risks.alpha;
    report->beta = risks.beta;
    report->j = mean_asn(design.plan, lot.K1, lot.K2);
    report->passes = designer.passes();
    report->counts = designer.judge().counts();
  }
  if (progress) progress(1.0);
  return design;
}

}  // namespace kestor
