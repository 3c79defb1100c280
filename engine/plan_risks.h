// The risks of a plan at one lot, with a proven error bound, and the
// comparison of a risk with its limit settled exactly.
//
// The forward pass is the recursion of the operating characteristic
// (engine/oc_curve.h) over the undecided states (n, d), carried in doubles,
// which also reports how far its figures can be from the exact ones. Each
// state's new probability is from[d] * f1 + from[d - 1] * f2 with each
// factor f = c * fl(1 / left) (c a count, exact as a double): four roundings
// of a relative u = 2^-53 at most on each term, so the computed state vector
// x' of a draw is T x + r with T the exact draw, |r| <= gamma_4 (T x) + an
// absolute 2 * 2^-1075 per state for results below the normal range. The
// draw preserves total probability and decisions only move it, so the
// errors routed into P(accept), P(reject) and the states still open add up
// to at most
//
//   E = gamma_4 (1 + gamma_w) sum_n open_n + 2^-1074 sum_n width_n,
//
// open_n the computed probability still open before draw n + 1 (whose sum
// is the ASN) and width_n the window's width. States whose probability has
// underflowed to 0 are dropped, which is the recursion computing 0 from 0.
// The sums of accepted and rejected probability add gamma_{w+3} of their
// size (rows summed plainly, then in double-word arithmetic). A pass that
// stops early (its open probability at most a cutoff) leaves that much
// undecided: the exact risk then lies up to the open probability above.
//
// A comparison whose interval straddles the limit is first retried with a
// pass to the plan's end, then settled in exact integers: the number of
// ordered draws reaching each state, W(n, d), over the falling factorial
// D(n) = N (N - 1) ... (N - n + 1), the risk's numerator carried as
// A(n + 1) = A(n) (N - n) + (newly decided W), so that risk <= p / q iff
// A q <= p D; it stops as soon as A alone exceeds the limit or A plus the
// open W cannot reach it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/big_int.h"
#include "engine/plan.h"

namespace kestor {

/// The rows of a plan read in rising sample size from 2 on: a stored plan's,
/// or rows made as they are read.
class PlanRows {
 public:
  virtual ~PlanRows() = default;
  virtual int32_t lot_size() const = 0;
  /// The largest sample size the rows reach unless a row closes sooner.
  virtual int32_t last_sample_size() const = 0;
  /// Back to before sample size 2.
  virtual void rewind() = 0;
  /// The row of the next sample size (2 first).
  /// REQUIRES: the row before did not close and was below last_sample_size().
  virtual const PlanRow& next() = 0;
};

/// The rows of a stored plan.
class StoredPlanRows final : public PlanRows {
 public:
  explicit StoredPlanRows(const SamplingPlan& plan) : plan_(plan), cursor_(plan) {}
  int32_t lot_size() const override { return plan_.lot_size(); }
  int32_t last_sample_size() const override { return plan_.last_sample_size(); }
  void rewind() override { n_ = 1; }
  const PlanRow& next() override;

 private:
  const SamplingPlan& plan_;
  PlanCursor cursor_;
  int32_t n_ = 1;
  PlanRow row_;
};

/// A probability as a double and an interval that holds the exact value.
struct BoundedProbability {
  double value = 0.0;
  double low = 0.0;
  double high = 0.0;
};

/// What the forward pass found for a lot of k nonconforming items.
struct LotPass {
  int32_t k = 0;
  double p_accept = 0.0;
  double p_reject = 0.0;
  /// Still undecided after the last sample size walked: the plan's P(undecided)
  /// when `finished`, else the probability the pass left open.
  double p_open = 0.0;
  /// True iff the pass walked to the plan's last sample size or until every
  /// state was decided (or underflowed to 0).
  bool finished = false;
  int32_t walked = 0;  ///< The last sample size walked.
  /// The expected items inspected over the sample sizes walked: the ASN
  /// when `finished`, else short of it by the open lots' further items.
  double asn = 0.0;
  /// The absolute bound E on the errors of p_accept, p_reject and p_open
  /// together (their sums' own roundings aside).
  double error = 0.0;
  /// Relative bound on the roundings of the sums of accepted and rejected
  /// probability.
  double sum_error = 0.0;

  BoundedProbability accept() const { return bounded(p_accept); }
  BoundedProbability reject() const { return bounded(p_reject); }

 private:
  BoundedProbability bounded(double p) const;
};

enum class Outcome : int8_t { kAccept, kReject };

/// Scratch storage of forward_pass(), reused from pass to pass.
struct PassWorkspace {
  std::vector<double> before;
  std::vector<double> after;
};

/// What a pass is for when it only has to place a probability against a
/// limit: it may stop as soon as its bounds put P(outcome) on one side of
/// the interval [low, high] that holds the limit.
struct PassGoal {
  Outcome outcome = Outcome::kReject;
  double low = 0.0;
  double high = 0.0;
};

/// The forward pass over `rows` for a lot of `k` nonconforming items. It
/// stops after the first sample size whose open probability is at most
/// `cutoff` (0: at the plan's end or when every state is decided), or, with
/// a goal, once the goal's side is told.
/// REQUIRES: 0 <= k <= rows.lot_size(), rows.last_sample_size() <= lot size.
LotPass forward_pass(PlanRows& rows, int32_t k, double cutoff, PassWorkspace& workspace,
                     const PassGoal* goal = nullptr);

/// An exact risk limit, numerator / denominator.
struct RiskLimit {
  uint64_t numerator = 0;
  uint64_t denominator = 1;

  /// The risk asked by a level 1 - risk given as a double: 1 minus the
  /// shortest decimal of at most 15 places that reads back as the level (0.9
  /// asks 1/10, not 1 minus the double nearest 0.9), else 1 minus the
  /// double's exact value. REQUIRES: 0.5 <= one_minus_risk <= 1.
  static RiskLimit asked(double one_minus_risk);
  /// The double nearest the limit and the doubles on either side, between
  /// which the exact value lies.
  double value() const;
  double low() const;
  double high() const;
};

/// How the comparisons were settled: by the first pass (which stops once it
/// can tell, or once the open probability is tiny), by a pass to the plan's
/// end, in exact integers.
struct RiskCounts {
  uint64_t fast = 0;
  uint64_t full = 0;
  uint64_t exact = 0;
};

/// Settles comparisons of risks with their limits, keeping its scratch
/// storage and its counts from one to the next.
class RiskJudge {
 public:
  /// The first pass stops once at most this much is left open.
  static constexpr double kCutoff = 0x1p-62;

  /// True iff P(outcome | k) under `rows` is at most `limit`, exactly.
  /// REQUIRES: 0 <= k <= rows.lot_size().
  bool within(PlanRows& rows, int32_t k, Outcome outcome, const RiskLimit& limit);

  const RiskCounts& counts() const { return counts_; }
  PassWorkspace& workspace() { return workspace_; }

 private:
  PassWorkspace workspace_;
  RiskCounts counts_;
};

/// -1, 0 or 1 as P(outcome | k) under `rows` is below, equal to or above
/// `limit`, worked out in exact integers over the whole plan (or as far as
/// it takes to tell).
int exact_risk_against(PlanRows& rows, int32_t k, Outcome outcome, const RiskLimit& limit);

/// True iff no row of `rows` gives `outcome` to a count a lot of k
/// nonconforming items can show (then P(outcome | k) is 0).
bool never_decides(PlanRows& rows, int32_t k, Outcome outcome);

/// The plan's risks at its two lots: alpha = P(reject | K1), beta =
/// P(accept | K2), each from a pass to the plan's end.
struct PlanRisks {
  BoundedProbability alpha;
  BoundedProbability beta;
};
PlanRisks plan_risks(const SamplingPlan& plan, int32_t K1, int32_t K2);

}  // namespace kestor
