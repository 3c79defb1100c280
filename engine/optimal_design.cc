// The least-items design by backward induction under Lagrange multipliers.
//
// Scaled values. With f1(n, d), f2(n, d) the probabilities of one path to
// (n, d) under K1 and K2, the cost of J + l1 alpha + l2 beta still to come at
// (n, d), divided by (f1 + f2) / 2, depends on the state only through
// theta = f1 / (f1 + f2) = 1 / (1 + R), R = f2 / f1 the exact ratio:
//   reject costs L1 theta, accept costs L2 (1 - theta), with L = 2 l;
//   going on costs 1 + p u(n + 1, d + 1) + (1 - p) u(n + 1, d), with
//   p = (theta (K1 - d) + (1 - theta) (K2 - d)) / (N - n) the chance that the
//   next item is nonconforming given what has been seen;
// u(n, d) is the least of the three, and u(0, 0) is the least of
// J + l1 alpha + l2 beta. The values stay of the order of the multipliers
// wherever the pass goes, while f1 and f2 underflow beyond a few ten
// thousand items: they are never formed.
//
// The band. Going on costs at least the next item, 1, so a state can go on
// only where both stops cost more than 1: -ln(L2 - 1) < ln R < ln(L1 - 1).
// ln R rises with d and falls with n, so each sample size's band is an
// interval of counts, and the pass visits only the counts that the bands of
// the sample sizes before can reach: a few counts per sample size however
// large the lot, and nothing past the first sample size where the band is
// empty (for a lot of 10^6 items and M = N that is where the count reaches
// K1, some 4 * 10^5 items in). The band is exact, not a heuristic: widening
// it changes no value.
//
// Alongside the values the pass carries, for the plan it chooses, the
// chance of rejecting under K1, of accepting under K2, and the items still
// to come under each, as conditional probabilities of the state, which do
// not underflow either. The plan type judges no sample size below 2, so the
// plan's pass goes on at sample sizes 0 and 1; a second reading of those two
// rows, where stopping is allowed too, gives the minimum over every plan,
// which is what the certificate needs.
#include "engine/optimal_design.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/log_ratio.h"
#include "engine/oc_curve.h"
#include "engine/plan_risks.h"
#include "engine/single_plan.h"

namespace kestor {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kUnit = 0x1p-53;

/// ln R(n, d) of engine/log_ratio.h, with the counts that no lot of K1 or
/// K2 produces told apart: -infinity where only K1 can produce the count,
/// +infinity where only K2 can, NaN where neither can.
class StateRatio {
 public:
  explicit StateRatio(const LotParameters& p)
      : N_(p.N), K1_(p.K1), K2_(p.K2), ratio_(p.N, p.K1, p.K2) {}

  double operator()(int64_t n, int64_t d) {
    const bool one = d <= K1_ && n - d <= N_ - K1_;
    const bool two = d <= K2_ && n - d <= N_ - K2_;
    if (!one && !two) return std::numeric_limits<double>::quiet_NaN();
    if (!two) return -kInfinity;
    if (!one) return kInfinity;
    return ratio_(n, d);
  }

 private:
  int64_t N_, K1_, K2_;
  LogRatio ratio_;
};

/// The least of J + l1 alpha + l2 beta over one class of plans, and the
/// risks and ASNs of the plan that reaches it.
struct PassValue {
  double value = 0.0;
  double alpha = 0.0;
  double beta = 0.0;
  double asn_k1 = 0.0;
  double asn_k2 = 0.0;
  double j() const { return 0.5 * (asn_k1 + asn_k2); }
};

struct Pass {
  PassValue plan;  ///< Plans of the plan type: nothing judged below sample size 2.
  PassValue any;   ///< Every plan.
  /// The least cost of stopping at a state of sample size 2 or more where
  /// the plan goes on; +infinity where it goes on nowhere.
  double edge = kInfinity;
};

/// The risks asked: the exact limits a plan's risks are held to
/// (RiskLimit::asked of the levels), and the doubles the search steers by.
struct AskedRisks {
  explicit AskedRisks(const LotParameters& p)
      : alpha(RiskLimit::asked(p.one_minus_alpha)), beta(RiskLimit::asked(p.one_minus_beta)) {}
  RiskLimit alpha;
  RiskLimit beta;
};

/// The double at or above an exact limit: 0 for 0.
double above(const RiskLimit& limit) { return limit.numerator == 0 ? 0.0 : limit.high(); }

/// l * r, with an infinite price on a risk of 0 costing nothing (and an
/// infinite value reached with chance 0 counting nothing).
double priced(double l, double r) { return r == 0.0 ? 0.0 : l * r; }

/// The certificate of one pass over the whole band: the least value less
/// the asked risks' price, lowered by a bound on the pass's rounding. Each
/// value is a chain of at most `rows` sums of nonnegative terms, each within
/// a few units of its value; theta carries the error of ln R, whose running
/// sums have at most `rows` terms, each below ln(2^31) < 22 in size: within
/// 44 rows units.
double certificate(const PassValue& v, Multipliers m, const LotParameters& p, int32_t rows) {
  const AskedRisks limits(p);
  const double asked = priced(m.l1, above(limits.alpha)) + priced(m.l2, above(limits.beta));
  if (std::isinf(v.value)) return kInfinity;
  const double slack = 64.0 * (rows + 8.0) * kUnit * (v.value + asked);
  return v.value - asked - slack;
}

class LagrangeDp {
 public:
  /// Keeps the facts of up to `kept_states` states from pass to pass.
  explicit LagrangeDp(const LotParameters& p, std::size_t kept_states = kKeptStates)
      : p_(p), ratio_(p), kept_states_(kept_states) {}
  LagrangeDp(const LagrangeDp&) = delete;
  LagrangeDp& operator=(const LagrangeDp&) = delete;

  /// The backward pass at `m` over sample sizes 0 .. `horizon`. With
  /// `open_end`, a state of the band at the horizon may also go on at the
  /// price of one item and no risk: the pass then bounds every plan of more
  /// items from below. With `record`, keeps the plan's choices for
  /// read_plan(). `floor` >= 1 narrows the band to the states whose stops
  /// both cost more than it: exact at 1 (going on costs at least an item),
  /// and above 1 a minimum over fewer plans, which the search uses where
  /// the states that go on stop dearer than that anyway.
  Pass run(Multipliers m, int32_t horizon, bool open_end, bool record, double floor = 1.0);

  enum class Reading : int8_t {
    kPlan,       ///< `rows` hold the plan, closing at their last.
    kUnclosed,   ///< Every lot is decided at a sample size whose numbers cannot close.
    kOutOfForm,  ///< `bad` holds a row that is not accept ... go on ... reject.
  };
  /// The plan the last recorded pass chose, row by row along the counts it
  /// reaches, into `rows` (one per sample size from 2).
  Reading read_plan(std::vector<PlanRow>& rows, RowOutOfForm& bad) const;

 private:
  /// What a pass reads of a state besides the values after it, the same at
  /// every multiplier: ln R; theta and 1 - theta; and the chance q that the
  /// next item is nonconforming given what has been seen, and under K1 and
  /// K2, q1 and q2.
  struct StateFacts {
    double x = 0.0;
    double theta = 0.0, rest = 0.0;
    double q = 0.0, q1 = 0.0, q2 = 0.0;
  };
  StateFacts facts_of(int64_t n, int64_t d, double x) const;
  /// The facts of the counts lo..hi of sample size n, kept from one pass to
  /// the next (the multiplier search runs a hundred passes over much the
  /// same states), from that of lo; nothing where keeping them would take
  /// the states kept past kept_states_.
  const StateFacts* known(int64_t n, int64_t lo, int64_t hi);

  struct Values {
    std::vector<double> u, a1, b2, e1, e2;
    void resize(std::size_t n) {
      for (auto* v : {&u, &a1, &b2, &e1, &e2}) {
        if (v->size() < n) v->resize(std::max(n, 2 * v->size()));
      }
    }
  };

  const LotParameters& p_;
  StateRatio ratio_;
  Multipliers last_;
  int32_t top_ = 0;
  // Per sample size n: the counts visited, reach_lo_[n] .. reach_hi_[n],
  // stored from offset_[n] in ln_r_ and choice_; those that may go on,
  // go_lo_[n] .. go_hi_[n].
  std::vector<int64_t> reach_lo_, reach_hi_, go_lo_, go_hi_, offset_;
  std::vector<double> ln_r_;
  std::vector<Choice> choice_;
  Values now_, next_, now_any_, next_any_;
  // The facts kept: of sample size n, those of the counts known_lo_[n] on,
  // known_count_ in all; per sample size of the last pass, its counts'
  // facts from its reach_lo_, or null where they are worked out anew.
  std::size_t kept_states_;
  std::vector<std::vector<StateFacts>> known_;
  std::vector<int64_t> known_lo_;
  std::size_t known_count_ = 0;
  std::vector<const StateFacts*> pass_facts_;
};

LagrangeDp::StateFacts LagrangeDp::facts_of(int64_t n, int64_t d, double x) const {
  StateFacts f;
  f.x = x;
  if (std::isnan(x)) return f;
  if (x == -kInfinity) {
    f.theta = 1.0, f.rest = 0.0;
  } else if (x == kInfinity) {
    f.theta = 0.0, f.rest = 1.0;
  } else if (x > 0.0) {
    const double e = std::exp(-x);
    f.theta = e / (1.0 + e), f.rest = 1.0 / (1.0 + e);
  } else {
    const double e = std::exp(x);
    f.theta = 1.0 / (1.0 + e), f.rest = e / (1.0 + e);
  }
  const double K1 = p_.K1, K2 = p_.K2;
  const double left = static_cast<double>(p_.N - n);
  f.q = (f.theta * (K1 - static_cast<double>(d)) + f.rest * (K2 - static_cast<double>(d))) / left;
  f.q1 = std::clamp((K1 - static_cast<double>(d)) / left, 0.0, 1.0);
  f.q2 = std::clamp((K2 - static_cast<double>(d)) / left, 0.0, 1.0);
  return f;
}

const LagrangeDp::StateFacts* LagrangeDp::known(int64_t n, int64_t lo, int64_t hi) {
  const std::size_t i = static_cast<std::size_t>(n);
  if (known_.size() <= i) {
    known_.resize(i + 1);
    known_lo_.resize(i + 1, 0);
  }
  std::vector<StateFacts>& row = known_[i];
  int64_t& first = known_lo_[i];
  const int64_t end = first + static_cast<int64_t>(row.size());  // one past the last kept
  const int64_t from = row.empty() ? lo : std::min(lo, first);
  const int64_t to = row.empty() ? hi : std::max(hi, end - 1);
  const std::size_t more = static_cast<std::size_t>(to - from + 1) - row.size();
  if (more > 0) {
    if (known_count_ + more > kept_states_) return nullptr;
    std::vector<StateFacts> grown;
    grown.reserve(static_cast<std::size_t>(to - from + 1));
    for (int64_t d = from; d <= to; ++d) {
      grown.push_back(!row.empty() && d >= first && d < end
                          ? row[static_cast<std::size_t>(d - first)]
                          : facts_of(n, d, ratio_(n, d)));
    }
    row = std::move(grown);
    first = from;
    known_count_ += more;
  }
  return row.data() + (lo - first);
}

Pass LagrangeDp::run(Multipliers m, int32_t horizon, bool open_end, bool record, double floor) {
  const double L1 = 2.0 * m.l1;
  const double L2 = 2.0 * m.l2;
  // The band: L1 theta > floor and L2 (1 - theta) > floor, widened by a hair
  // so that rounding cannot shut out a state whose stops cost just above.
  double band_lo = L2 > floor ? -std::log(L2 / floor - 1.0) : kInfinity;
  double band_hi = L1 > floor ? std::log(L1 / floor - 1.0) : -kInfinity;
  band_lo -= 1e-9 * (1.0 + std::fabs(band_lo));
  band_hi += 1e-9 * (1.0 + std::fabs(band_hi));
  auto in_band = [&](double x) { return band_lo < x && x < band_hi; };

  // Forward: the counts each sample size can reach through the bands.
  reach_lo_.clear();
  reach_hi_.clear();
  go_lo_.clear();
  go_hi_.clear();
  offset_.clear();
  pass_facts_.clear();
  // ln R of the states whose facts are not kept, at their offset.
  std::size_t states = 0;
  int64_t lo = 0, hi = 0;
  for (int64_t n = 0;; ++n) {
    reach_lo_.push_back(lo);
    reach_hi_.push_back(hi);
    offset_.push_back(static_cast<int64_t>(states));
    const StateFacts* facts = known(n, lo, hi);
    pass_facts_.push_back(facts);
    const std::size_t at = states;
    states += static_cast<std::size_t>(hi - lo + 1);
    if (facts == nullptr && ln_r_.size() < states) ln_r_.resize(std::max(states, 2 * ln_r_.size()));
    int64_t first = hi + 1, last = lo - 1;
    for (int64_t d = lo; d <= hi; ++d) {
      double x;
      if (facts != nullptr) {
        x = facts[d - lo].x;
      } else {
        x = ratio_(n, d);
        ln_r_[at + static_cast<std::size_t>(d - lo)] = x;
      }
      // Sample sizes 0 and 1 are not judged: every count there goes on.
      if (n < horizon && (n < 2 ? !std::isnan(x) : in_band(x))) {
        first = std::min(first, d);
        last = d;
      }
    }
    go_lo_.push_back(first);
    go_hi_.push_back(last);
    if (first > last) {
      top_ = static_cast<int32_t>(n);
      break;
    }
    lo = first;
    hi = last + 1;
  }
  if (record) choice_.assign(states, Choice::kNoLot);
  last_ = m;

  double edge = kInfinity;
  // One state: its value and the plan's figures, into `out` at slot i, the
  // next sample size's in `after` (slot j for d, j + 1 for d + 1).
  auto state = [&](int64_t n, const StateFacts& f, bool go_on, bool force, const Values& after,
                   int64_t j, Values& out, std::size_t i) -> Choice {
    const double x = f.x;
    if (std::isnan(x)) {
      out.u[i] = out.a1[i] = out.b2[i] = out.e1[i] = out.e2[i] = 0.0;
      return Choice::kNoLot;
    }
    const double theta = f.theta, rest = f.rest;  // theta and 1 - theta
    const double reject = theta == 0.0 ? 0.0 : L1 * theta;
    const double accept = rest == 0.0 ? 0.0 : L2 * rest;
    Choice choice = accept <= reject ? Choice::kAccept : Choice::kReject;
    double best = std::min(accept, reject);
    if (go_on) {
      const double q = f.q;
      const std::size_t k = static_cast<std::size_t>(j);
      const double cost = 1.0 + priced(after.u[k + 1], q) + priced(after.u[k], 1.0 - q);
      if (force || cost < best) {
        if (!force) edge = std::min(edge, best);
        best = cost;
        const double q1 = f.q1, q2 = f.q2;
        out.u[i] = best;
        out.a1[i] = q1 * after.a1[k + 1] + (1.0 - q1) * after.a1[k];
        out.e1[i] = 1.0 + q1 * after.e1[k + 1] + (1.0 - q1) * after.e1[k];
        out.b2[i] = q2 * after.b2[k + 1] + (1.0 - q2) * after.b2[k];
        out.e2[i] = 1.0 + q2 * after.e2[k + 1] + (1.0 - q2) * after.e2[k];
        return Choice::kGoOn;
      }
    } else if (open_end && n == top_ && top_ == horizon && in_band(x) && 1.0 < best) {
      // Past the horizon a plan pays at least one more item.
      out.u[i] = 1.0;
      out.a1[i] = out.b2[i] = 0.0;
      out.e1[i] = out.e2[i] = 1.0;
      return Choice::kGoOn;
    }
    out.u[i] = best;
    out.a1[i] = choice == Choice::kReject ? 1.0 : 0.0;
    out.b2[i] = choice == Choice::kAccept ? 1.0 : 0.0;
    out.e1[i] = out.e2[i] = 0.0;
    return choice;
  };

  for (int64_t n = top_; n >= 0; --n) {
    const std::size_t n_index = static_cast<std::size_t>(n);
    const int64_t rlo = reach_lo_[n_index], rhi = reach_hi_[n_index];
    const int64_t glo = go_lo_[n_index], ghi = go_hi_[n_index];
    const int64_t base = offset_[n_index];
    const std::size_t width = static_cast<std::size_t>(rhi - rlo + 1);
    now_.resize(width);
    if (n <= 1) now_any_.resize(width);
    const int64_t next_lo = n < top_ ? reach_lo_[n_index + 1] : 0;
    const StateFacts* facts = pass_facts_[n_index];
    for (int64_t d = rlo; d <= rhi; ++d) {
      const std::size_t i = static_cast<std::size_t>(d - rlo);
      StateFacts anew;
      if (facts == nullptr) anew = facts_of(n, d, ln_r_[static_cast<std::size_t>(base) + i]);
      const StateFacts& f = facts != nullptr ? facts[i] : anew;
      const bool go_on = d >= glo && d <= ghi;
      const Choice c = state(n, f, go_on, n <= 1, next_, d - next_lo, now_, i);
      if (record) choice_[static_cast<std::size_t>(base) + i] = c;
      if (n <= 1) {
        // Every plan: stopping allowed at sample sizes 0 and 1 too.
        state(n, f, go_on, false, n == 1 ? next_ : next_any_, d - next_lo, now_any_, i);
      }
    }
    std::swap(now_, next_);
    if (n <= 1) std::swap(now_any_, next_any_);
  }
  auto at_start = [](const Values& v) {
    PassValue r;
    r.value = v.u[0];
    r.alpha = v.a1[0];
    r.beta = v.b2[0];
    r.asn_k1 = v.e1[0];
    r.asn_k2 = v.e2[0];
    return r;
  };
  return Pass{at_start(next_), at_start(next_any_), edge};
}

LagrangeDp::Reading LagrangeDp::read_plan(std::vector<PlanRow>& rows, RowOutOfForm& bad) const {
  rows.clear();
  int64_t lo = 0, hi = 0;
  std::vector<Choice> choices;
  for (int64_t n = 0; n <= top_; ++n) {
    const std::size_t n_index = static_cast<std::size_t>(n);
    if (n < 2) {
      hi += 1;
      continue;
    }
    const int64_t base = offset_[n_index] - reach_lo_[n_index];
    choices.assign(choice_.begin() + base + lo, choice_.begin() + base + hi + 1);
    const std::optional<PlanRow> row =
        read_plan_row(static_cast<int32_t>(n), static_cast<int32_t>(lo), choices);
    if (!row) {
      bad.n = static_cast<int32_t>(n);
      bad.first_count = static_cast<int32_t>(lo);
      bad.choices = choices;
      bad.multipliers = last_;
      return Reading::kOutOfForm;
    }
    rows.push_back(*row);
    if (row->closes()) return Reading::kPlan;
    const auto first = std::find(choices.begin(), choices.end(), Choice::kGoOn);
    if (first == choices.end()) return Reading::kUnclosed;
    const auto last = std::find(choices.rbegin(), choices.rend(), Choice::kGoOn);
    hi = lo + (choices.rend() - last);  // one past the last count that goes on
    lo += first - choices.begin();
  }
  // The last sample size visited goes on nowhere, so the loop has returned.
  return Reading::kUnclosed;
}

/// The search over the multipliers: alternately the least l1 at which the
/// minimising plan's alpha holds and the least l2 at which its beta holds,
/// each by bisection in ln l, until neither moves. Each step can only raise
/// the certificate (it maximises the concave function
/// l -> min(J + l1 alpha + l2 beta) - l1 alpha0 - l2 beta0 along one axis),
/// and every pass's plan that meets both risks is a candidate.
class MultiplierSearch {
 public:
  /// `design`: steer by the plan type's pass and keep its plans; else steer
  /// by every plan's pass, for the certificate alone.
  MultiplierSearch(const LotParameters& p, LagrangeDp& dp, int32_t horizon, bool open_end,
                   bool design)
      : p_(p), asked_(p), dp_(dp), horizon_(horizon), open_end_(open_end), design_(design) {}

  /// Runs the search from `start`; false when a pass chose a row out of form.
  bool run(Multipliers start);

  /// Makes the certificate exact: the best multipliers met, passed again
  /// over the whole band.
  void confirm_bound();

  double bound = -kInfinity;
  Multipliers bound_at;
  Multipliers at;  ///< Where the search ended.
  int64_t passes = 0;
  /// No further round of the search starts once this many passes have run:
  /// the best multipliers met by then still give a certificate, only a
  /// lower one.
  int64_t pass_budget = std::numeric_limits<int64_t>::max();
  /// The best few plans met that meet both risks, by rising J.
  struct Candidate {
    SamplingPlan plan;
    PassValue value;
    Multipliers at;
  };
  std::vector<Candidate> candidates;
  RowOutOfForm out_of_form;

 private:
  /// The steering figures of a pass at `m`; nothing when a row was out of form.
  std::optional<PassValue> evaluate(Multipliers m);
  /// The least multiplier of risk `which` (0: alpha, 1: beta) at which the
  /// risk holds, the other fixed as in `m`; +infinity when none does.
  /// `step`: the factor the bracket first widens by.
  std::optional<double> least(int which, Multipliers m, double step);

  /// Keeps the few best multipliers by the certificate of their (possibly
  /// narrowed) pass.
  void note_bound(double b, Multipliers m);

  const LotParameters& p_;
  AskedRisks asked_;
  LagrangeDp& dp_;
  int32_t horizon_;
  bool open_end_;
  bool design_;
  double floor_ = 1.0;
  // How closely each multiplier is found, in ln l: finely for the design,
  // whose plans change at points; for the certificate alone, near its
  // maximum the certificate hardly moves with l.
  double tolerance_ = design_ ? 1e-7 : 1e-5;
  std::vector<PlanRow> rows_;
  std::vector<std::pair<double, Multipliers>> best_bounds_;
};

void MultiplierSearch::note_bound(double b, Multipliers m) {
  constexpr std::size_t kKept = 4;
  if (best_bounds_.size() == kKept && b <= best_bounds_.back().first) return;
  if (best_bounds_.size() == kKept) best_bounds_.pop_back();
  best_bounds_.emplace_back(b, m);
  std::sort(best_bounds_.begin(), best_bounds_.end(),
            [](const auto& x, const auto& y) { return x.first > y.first; });
}

void MultiplierSearch::confirm_bound() {
  bound = -kInfinity;
  for (const auto& [narrowed, m] : best_bounds_) {
    const Pass pass = dp_.run(m, horizon_, open_end_, false);
    ++passes;
    const double b = certificate(pass.any, m, p_, horizon_);
    if (b > bound) bound = b, bound_at = m;
  }
}

std::optional<PassValue> MultiplierSearch::evaluate(Multipliers m) {
  Pass pass = dp_.run(m, horizon_, open_end_, design_, floor_);
  ++passes;
  if (floor_ > 1.0 && pass.edge < 2.0 * floor_) {
    // A state close to the narrowed band's edge goes on: the band may cut.
    pass = dp_.run(m, horizon_, open_end_, design_);
    ++passes;
  }
  floor_ = std::isfinite(pass.edge) ? std::max(1.0, 0.25 * pass.edge) : 1.0;
  note_bound(certificate(pass.any, m, p_, horizon_), m);
  if (!design_) return pass.any;
  const LagrangeDp::Reading reading = dp_.read_plan(rows_, out_of_form);
  if (reading == LagrangeDp::Reading::kOutOfForm) return std::nullopt;
  const PassValue& v = pass.plan;
  constexpr std::size_t kKept = 12;  // polished one by one at the end
  if (reading == LagrangeDp::Reading::kPlan && v.alpha <= asked_.alpha.value() &&
      v.beta <= asked_.beta.value() &&
      (candidates.size() < kKept || v.j() < candidates.back().value.j())) {
    SamplingPlan plan(p_.N);
    for (const PlanRow& row : rows_) plan.append(row);
    const bool known = std::any_of(candidates.begin(), candidates.end(),
                                   [&](const Candidate& c) { return c.plan == plan; });
    if (!known && meets_risks(p_, plan)) {
      if (candidates.size() == kKept) candidates.pop_back();
      candidates.push_back({std::move(plan), v, m});
      std::sort(candidates.begin(), candidates.end(),
                [](const Candidate& x, const Candidate& y) { return x.value.j() < y.value.j(); });
    }
  }
  return v;
}

std::optional<double> MultiplierSearch::least(int which, Multipliers m, double step) {
  const double asked = which == 0 ? asked_.alpha.value() : asked_.beta.value();
  double& x = which == 0 ? m.l1 : m.l2;
  bool bad_row = false;
  // The risk at `value` less the asked one: at most 0 where it holds.
  auto excess = [&](double value) {
    x = value;
    const std::optional<PassValue> v = evaluate(m);
    if (!v) {
      bad_row = true;
      return 0.0;  // ends the search below
    }
    return (which == 0 ? v->alpha : v->beta) - asked;
  };
  constexpr double kLeast = 1e-12, kMost = 1e250;
  // A bracket: the risk passes the asked one at lo, holds at hi.
  double lo, hi, f_lo, f_hi;
  const double start = std::isfinite(x) && x > 0.0 ? x : 1.0;
  const double f_start = excess(start);
  if (f_start <= 0.0) {
    hi = start, f_hi = f_start;
    for (;;) {
      lo = hi / step;
      if (bad_row || lo <= kLeast) return bad_row ? std::nullopt : std::optional<double>(hi);
      f_lo = excess(lo);
      if (f_lo > 0.0) break;
      hi = lo, f_hi = f_lo, step *= step;
    }
  } else {
    lo = start, f_lo = f_start;
    for (;;) {
      hi = lo * step;
      if (bad_row) return std::nullopt;
      if (hi >= kMost) {
        // No finite price is enough: try the risk at any price.
        excess(kInfinity);
        if (bad_row) return std::nullopt;
        return kInfinity;
      }
      f_hi = excess(hi);
      if (f_hi <= 0.0) break;
      lo = hi, f_lo = f_hi, step *= step;
    }
  }
  // Regula falsi in ln l with the Illinois step, kept a sixteenth of the
  // bracket from its ends: the risk falls smoothly with ln l where the plan
  // has many states and in steps where it has few, and either way the
  // bracket shrinks by at least 1/16 a pass.
  double a = std::log(lo), b = std::log(hi);
  int kept = 0;  // + for a run of passes that moved hi, - for lo
  while (!bad_row && b - a > tolerance_) {
    const double width = b - a;
    double t = b - f_hi * width / (f_hi - f_lo);
    t = std::clamp(t, a + width / 16.0, b - width / 16.0);
    const double f = excess(std::exp(t));
    if (f <= 0.0) {
      b = t, f_hi = f;
      if (kept > 0) f_lo *= 0.5;
      kept = kept > 0 ? kept + 1 : 1;
    } else {
      a = t, f_lo = f;
      if (kept < 0) f_hi *= 0.5;
      kept = kept < 0 ? kept - 1 : -1;
    }
  }
  if (bad_row) return std::nullopt;
  return std::exp(b);
}

bool MultiplierSearch::run(Multipliers start) {
  Multipliers m = start;
  for (int round = 0; round < 60 && passes < pass_budget; ++round) {
    const Multipliers before = m;
    const double step = round == 0 ? 4.0 : 1.25;
    const std::optional<double> l1 = least(0, m, step);
    if (!l1) return false;
    m.l1 = *l1;
    const std::optional<double> l2 = least(1, m, step);
    if (!l2) return false;
    m.l2 = *l2;
    auto moved = [](double a, double b) {
      if (std::isinf(a) || std::isinf(b)) return a != b;
      return std::fabs(a - b) > 1e-4 * b;
    };
    if (!moved(m.l1, before.l1) && !moved(m.l2, before.l2)) break;
    if (std::isinf(m.l1) && std::isinf(m.l2)) break;
  }
  at = m;
  confirm_bound();
  return true;
}

/// The local search that follows the multipliers. The plans the multipliers
/// reach leave a risk below its limit where the next plan along would pass
/// it. Changing the choice at one count of one sample size (one number moved
/// by one) moves J, alpha and beta by exactly the state's chance of being
/// reached times the change in what follows from it, so every such move is
/// priced at once from one forward pass (the chances of reaching each state
/// under K1 and K2) and one backward pass (what follows from each state under
/// each). The search takes the move, or the pair of moves, that lowers J most
/// and keeps both risks, until none is left.
class Polish {
 public:
  Polish(const LotParameters& p) : p_(p) {}

  /// Improves `plan`, which meets both risks and is decided by `max_n`;
  /// `budget` caps the states visited.
  SamplingPlan run(const SamplingPlan& plan, int64_t budget);

 private:
  /// acc[n], rej[n] for n = 2 .. last: -1 for no acceptance number, n + 1 for
  /// no rejection number; entries 0 and 1 unused.
  struct Numbers {
    std::vector<int64_t> acc, rej;
  };
  struct Figures {
    double alpha = 0.0, beta = 0.0, j = 0.0;
  };
  /// A move: the choice at count d of sample size n, and the numbers after it.
  struct Move {
    int64_t n = 0, d = 0, acc = 0, rej = 0;
    int64_t acc0 = 0, rej0 = 0;  ///< The numbers before, as the counts reached read them.

    double dj = 0.0, da = 0.0, db = 0.0;
  };
  /// What follows from a state: the chance of rejecting under K1, of
  /// accepting under K2, and the items to come under each.
  struct Follows {
    double a1 = 0.0, b2 = 0.0, e1 = 0.0, e2 = 0.0;
  };

  Figures forward(const Numbers& numbers);
  void backward(const Numbers& numbers);
  void find_moves(const Numbers& numbers, std::vector<Move>& moves) const;
  /// What follows from going on at (n, d); nothing when the next sample
  /// size's values there are unknown.
  std::optional<Follows> going_on(int64_t n, int64_t d) const;
  const Follows* follows(int64_t n, int64_t d) const {
    const auto i = static_cast<std::size_t>(n);
    if (n > end_ || d < ext_lo_[i] || d > ext_hi_[i]) return nullptr;
    const Follows& f = values_[static_cast<std::size_t>(ext_at_[i] + d - ext_lo_[i])];
    return std::isnan(f.a1) ? nullptr : &f;
  }

  /// The numbers of a sample size after two moves at different counts of it,
  /// one moving the acceptance number and the other the rejection number;
  /// nothing for any other pair.
  static std::optional<std::pair<int64_t, int64_t>> combine(const Move& m, const Move& o) {
    const bool m_acc = m.acc != m.acc0 && m.rej == m.rej0;
    const bool m_rej = m.rej != m.rej0 && m.acc == m.acc0;
    const bool o_acc = o.acc != o.acc0 && o.rej == o.rej0;
    const bool o_rej = o.rej != o.rej0 && o.acc == o.acc0;
    std::pair<int64_t, int64_t> both;
    if (m_acc && o_rej) {
      both = {m.acc, o.rej};
    } else if (m_rej && o_acc) {
      both = {o.acc, m.rej};
    } else {
      return std::nullopt;
    }
    if (both.first + 1 >= both.second) return std::nullopt;
    return both;
  }

  const LotParameters& p_;
  // From forward(): the sample size where every lot is decided, whether its
  // numbers can close (an acceptance number of 0 or more), and per
  // sample size n >= 2 the counts reached, lo_[n] .. hi_[n], with the chance
  // of reaching each under K1 and K2 from at_[n] in f1_, f2_.
  int64_t end_ = 0;
  bool closes_ = true;
  std::vector<int64_t> lo_, hi_, at_;
  std::vector<double> f1_, f2_;
  // From backward(): per sample size the counts lo_[n] - 1 .. hi_[n] + 1
  // within 0 .. n, from ext_at_[n]; NaN where unknown.
  std::vector<int64_t> ext_lo_, ext_hi_, ext_at_;
  std::vector<Follows> values_;
};

Polish::Figures Polish::forward(const Numbers& numbers) {
  const int64_t N = p_.N, last = static_cast<int64_t>(numbers.acc.size()) - 1;
  const double K1 = p_.K1, K2 = p_.K2;
  lo_.assign(static_cast<std::size_t>(last) + 1, 0);
  hi_.assign(lo_.size(), -1);
  at_.assign(lo_.size(), 0);
  f1_.clear();
  f2_.clear();
  Figures fig;
  std::vector<double> m1{1.0}, m2{1.0}, n1, n2;
  int64_t lo = 0;
  end_ = last;
  closes_ = false;
  for (int64_t n = 0; n < last; ++n) {
    // Draw item n + 1.
    const double left = static_cast<double>(N - n);
    n1.assign(m1.size() + 1, 0.0);
    n2.assign(m2.size() + 1, 0.0);
    for (std::size_t i = 0; i < m1.size(); ++i) {
      const double d = static_cast<double>(lo) + static_cast<double>(i);
      const double bad1 = std::max(0.0, K1 - d) / left, bad2 = std::max(0.0, K2 - d) / left;
      n1[i] += m1[i] * (1.0 - bad1);
      n1[i + 1] += m1[i] * bad1;
      n2[i] += m2[i] * (1.0 - bad2);
      n2[i + 1] += m2[i] * bad2;
    }
    std::swap(m1, n1);
    std::swap(m2, n2);
    const int64_t size = n + 1;
    if (size < 2) continue;
    const auto s = static_cast<std::size_t>(size);
    const int64_t hi = lo + static_cast<int64_t>(m1.size()) - 1;
    lo_[s] = lo;
    hi_[s] = hi;
    at_[s] = static_cast<int64_t>(f1_.size());
    f1_.insert(f1_.end(), m1.begin(), m1.end());
    f2_.insert(f2_.end(), m2.begin(), m2.end());
    const int64_t acc = numbers.acc[s], rej = numbers.rej[s];
    for (int64_t d = lo; d <= hi; ++d) {
      const auto i = static_cast<std::size_t>(d - lo);
      if (d <= acc) {
        fig.beta += m2[i];
      } else if (d >= rej) {
        fig.alpha += m1[i];
      } else {
        continue;
      }
      fig.j += 0.5 * static_cast<double>(size) * (m1[i] + m2[i]);
    }
    const int64_t go_lo = std::max(lo, acc + 1), go_hi = std::min(hi, rej - 1);
    if (go_lo > go_hi) {
      end_ = size;
      closes_ = std::max(acc, lo - 1) >= 0;
      break;
    }
    m1.assign(m1.begin() + (go_lo - lo), m1.begin() + (go_hi - lo) + 1);
    m2.assign(m2.begin() + (go_lo - lo), m2.begin() + (go_hi - lo) + 1);
    lo = go_lo;
  }
  return fig;
}

void Polish::backward(const Numbers& numbers) {
  ext_lo_.assign(static_cast<std::size_t>(end_) + 1, 0);
  ext_hi_.assign(ext_lo_.size(), -1);
  ext_at_.assign(ext_lo_.size(), 0);
  values_.clear();
  for (int64_t n = 2; n <= end_; ++n) {
    const auto s = static_cast<std::size_t>(n);
    ext_lo_[s] = std::max<int64_t>(0, lo_[s] - 1);
    ext_hi_[s] = std::min(n, hi_[s] + 1);
    ext_at_[s] = static_cast<int64_t>(values_.size());
    values_.resize(values_.size() + static_cast<std::size_t>(ext_hi_[s] - ext_lo_[s] + 1));
  }
  const double unknown = std::numeric_limits<double>::quiet_NaN();
  for (int64_t n = end_; n >= 2; --n) {
    const auto s = static_cast<std::size_t>(n);
    for (int64_t d = ext_lo_[s]; d <= ext_hi_[s]; ++d) {
      Follows& f = values_[static_cast<std::size_t>(ext_at_[s] + d - ext_lo_[s])];
      if (d <= numbers.acc[s]) {
        f = {0.0, 1.0, 0.0, 0.0};
      } else if (d >= numbers.rej[s]) {
        f = {1.0, 0.0, 0.0, 0.0};
      } else if (n == end_) {
        f = {unknown, unknown, unknown, unknown};
      } else {
        const std::optional<Follows> g = going_on(n, d);
        f = g ? *g : Follows{unknown, unknown, unknown, unknown};
      }
    }
  }
}

std::optional<Polish::Follows> Polish::going_on(int64_t n, int64_t d) const {
  const Follows* same = follows(n + 1, d);
  const Follows* more = follows(n + 1, d + 1);
  const double left = static_cast<double>(p_.N - n);
  const double q1 = std::clamp((p_.K1 - static_cast<double>(d)) / left, 0.0, 1.0);
  const double q2 = std::clamp((p_.K2 - static_cast<double>(d)) / left, 0.0, 1.0);
  // A successor the lot cannot reach is not needed.
  static const Follows kNone{};
  if (!same && (q1 < 1.0 || q2 < 1.0)) return std::nullopt;
  if (!more && (q1 > 0.0 || q2 > 0.0)) return std::nullopt;
  const Follows& a = same ? *same : kNone;
  const Follows& b = more ? *more : kNone;
  return Follows{q1 * b.a1 + (1.0 - q1) * a.a1, q2 * b.b2 + (1.0 - q2) * a.b2,
                 1.0 + q1 * b.e1 + (1.0 - q1) * a.e1, 1.0 + q2 * b.e2 + (1.0 - q2) * a.e2};
}

void Polish::find_moves(const Numbers& numbers, std::vector<Move>& moves) const {
  moves.clear();
  const Follows accept{0.0, 1.0, 0.0, 0.0}, reject{1.0, 0.0, 0.0, 0.0};
  for (int64_t n = 2; n <= end_; ++n) {
    const auto s = static_cast<std::size_t>(n);
    const int64_t lo = lo_[s], hi = hi_[s];
    const int64_t a = std::clamp(numbers.acc[s], lo - 1, hi);
    const int64_t r = std::clamp(numbers.rej[s], a + 1, hi + 1);
    auto add = [&](int64_t d, const Follows& to, int64_t acc, int64_t rej) {
      const Follows* from = follows(n, d);
      if (!from) return;
      const auto i = static_cast<std::size_t>(at_[s] + d - lo);
      Move m;
      m.n = n, m.d = d, m.acc = acc, m.rej = rej, m.acc0 = a, m.rej0 = r;
      m.da = f1_[i] * (to.a1 - from->a1);
      m.db = f2_[i] * (to.b2 - from->b2);
      m.dj = 0.5 * (f1_[i] * (to.e1 - from->e1) + f2_[i] * (to.e2 - from->e2));
      moves.push_back(m);
    };
    if (a + 1 < r) {
      // Some counts go on: move either end of them, or the stop next to it.
      if (a + 2 < r || a >= 0) add(a + 1, accept, a + 1, a + 2 < r ? r : a + 2);
      if (a + 2 < r || a >= 0) add(r - 1, reject, a + 2 < r ? a : a, a + 2 < r ? r - 1 : a + 1);
      if (a >= lo) {
        if (const auto g = going_on(n, a)) add(a, *g, a - 1, r);
      }
      if (r <= hi) {
        if (const auto g = going_on(n, r)) add(r, *g, a, r + 1);
      }
    } else {
      // The closing row: move the border between accepting and rejecting.
      if (a >= lo && a - 1 >= 0) add(a, reject, a - 1, a);
      if (a + 1 <= hi) add(a + 1, accept, a + 1, a + 2);
    }
  }
}

SamplingPlan Polish::run(const SamplingPlan& plan, int64_t budget) {
  Numbers numbers;
  const int64_t last = plan.last_sample_size();
  numbers.acc.assign(static_cast<std::size_t>(last) + 1, -1);
  numbers.rej.assign(numbers.acc.size(), 0);
  PlanCursor cursor(plan);
  for (int64_t n = 2; n <= last; ++n) {
    const PlanRow& row = cursor.at(static_cast<int32_t>(n));
    numbers.acc[static_cast<std::size_t>(n)] = row.acceptance.value_or(-1);
    numbers.rej[static_cast<std::size_t>(n)] = row.rejection.value_or(n + 1);
  }
  const double room = 1.0 + 16.0 * (static_cast<double>(last) + 2.0) * kUnit;
  const AskedRisks asked(p_);
  const double alpha_max = asked.alpha.value() / room, beta_max = asked.beta.value() / room;
  Figures now = forward(numbers);
  std::vector<Move> moves;
  int64_t spent = 0;
  // A proposal: one move, or two (second >= 0), and J's change as priced.
  struct Proposal {
    double dj = 0.0;
    int first = -1, second = -1;
  };
  constexpr std::size_t kTried = 8;
  std::vector<Proposal> proposals;
  while (spent < budget) {
    backward(numbers);
    find_moves(numbers, moves);
    spent += 3 * static_cast<int64_t>(f1_.size());
    const double sa = alpha_max - now.alpha, sb = beta_max - now.beta;
    const double least_gain = 1e-12 * now.j;
    // The best few single moves and pairs of a J-lowering move with any other
    // (for a move that lowers J but passes a risk, a partner that brings the
    // risk back), by their price.
    proposals.clear();
    auto propose = [&](double dj, int first, int second) {
      if (dj >= -least_gain) return;
      if (proposals.size() == kTried && dj >= proposals.back().dj) return;
      if (proposals.size() == kTried) proposals.pop_back();
      proposals.push_back({dj, first, second});
      std::sort(proposals.begin(), proposals.end(),
                [](const Proposal& x, const Proposal& y) { return x.dj < y.dj; });
    };
    std::vector<int> lowering;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const Move& m = moves[i];
      if (m.da <= sa && m.db <= sb) propose(m.dj, static_cast<int>(i), -1);
      if (m.dj < 0.0) lowering.push_back(static_cast<int>(i));
    }
    constexpr std::size_t kLowering = 48;
    if (lowering.size() > kLowering) {
      std::partial_sort(lowering.begin(), lowering.begin() + kLowering, lowering.end(),
                        [&](int x, int y) { return moves[x].dj < moves[y].dj; });
      lowering.resize(kLowering);
    }
    for (const int i : lowering) {
      const Move& m = moves[static_cast<std::size_t>(i)];
      for (std::size_t k = 0; k < moves.size(); ++k) {
        const Move& o = moves[k];
        if (static_cast<int>(k) == i || (o.d == m.d && o.n == m.n)) continue;
        if (o.n == m.n && !combine(m, o)) continue;
        if (m.da + o.da <= sa && m.db + o.db <= sb) propose(m.dj + o.dj, i, static_cast<int>(k));
      }
    }
    bool moved = false;
    for (const Proposal& proposal : proposals) {
      Numbers next = numbers;
      const Move& m = moves[static_cast<std::size_t>(proposal.first)];
      const auto row = static_cast<std::size_t>(m.n);
      next.acc[row] = m.acc;
      next.rej[row] = m.rej;
      if (proposal.second >= 0) {
        const Move& o = moves[static_cast<std::size_t>(proposal.second)];
        const auto other = static_cast<std::size_t>(o.n);
        if (o.n == m.n) {
          const std::optional<std::pair<int64_t, int64_t>> both = combine(m, o);
          next.acc[row] = both->first;
          next.rej[row] = both->second;
        } else {
          next.acc[other] = o.acc;
          next.rej[other] = o.rej;
        }
      }
      const Figures tried = forward(next);
      spent += static_cast<int64_t>(f1_.size());
      // The price of a pair is exact only when neither state lies below the
      // other; the forward pass decides.
      if (closes_ && tried.alpha <= alpha_max && tried.beta <= beta_max &&
          tried.j < now.j - least_gain) {
        numbers = std::move(next);
        now = tried;
        moved = true;
        break;
      }
    }
    forward(numbers);
    if (!moved) break;
  }
  forward(numbers);
  // The plan, closed at the sample size where every lot is decided.
  SamplingPlan result(p_.N);
  for (int64_t n = 2; n <= end_; ++n) {
    const auto s = static_cast<std::size_t>(n);
    PlanRow row;
    const int64_t a = std::clamp(numbers.acc[s], lo_[s] - 1, hi_[s]);
    if (n == end_) {
      if (a < 0) return plan;  // cannot close; no move makes this, but keep the plan
      row.acceptance = static_cast<int32_t>(a);
      row.rejection = static_cast<int32_t>(a + 1);
    } else {
      if (numbers.acc[s] >= 0) row.acceptance = static_cast<int32_t>(numbers.acc[s]);
      if (numbers.rej[s] <= n) row.rejection = static_cast<int32_t>(numbers.rej[s]);
    }
    result.append(row);
  }
  return result;
}

Multipliers default_start(const LotParameters& p, int32_t horizon) {
  const double items = static_cast<double>(horizon);
  return {p.alpha > 0.0 ? items / p.alpha : kInfinity, p.beta > 0.0 ? items / p.beta : kInfinity};
}

}  // namespace

std::optional<PlanRow> read_plan_row(int32_t n, int32_t first_count,
                                     std::span<const Choice> choices) {
  std::optional<int32_t> last_accept, first_reject, first_count_seen;
  bool goes_on = false;
  int rank = 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const int32_t d = first_count + static_cast<int32_t>(i);
    int r = 0;
    switch (choices[i]) {
      case Choice::kNoLot:
        continue;
      case Choice::kAccept:
        r = 0;
        last_accept = d;
        break;
      case Choice::kGoOn:
        r = 1;
        goes_on = true;
        break;
      case Choice::kReject:
        r = 2;
        if (!first_reject) first_reject = d;
        break;
    }
    if (r < rank) return std::nullopt;
    rank = r;
    if (!first_count_seen) first_count_seen = d;
  }
  if (!first_count_seen) return std::nullopt;
  PlanRow row;
  row.n = n;
  if (goes_on) {
    row.acceptance = last_accept;
    row.rejection = first_reject;
    return row;
  }
  const int32_t acceptance = last_accept ? *last_accept : *first_count_seen - 1;
  if (acceptance < 0) {
    // Every count rejects, 0 among them: decided, but with no numbers that close.
    row.rejection = 0;
    return row;
  }
  row.acceptance = acceptance;
  row.rejection = acceptance + 1;
  return row;
}

LagrangeMinimum lagrange_minimum(const LotParameters& params, int32_t max_n, Multipliers m) {
  LagrangeDp dp(params);
  const Pass pass = dp.run(m, max_n, false, false);
  return {pass.plan.value, pass.any.value};
}

bool meets_risks(const LotParameters& params, const SamplingPlan& plan) {
  if (!plan.complete()) return false;
  const AskedRisks asked(params);
  StoredPlanRows rows(plan);
  RiskJudge judge;
  return judge.within(rows, params.K1, Outcome::kReject, asked.alpha) &&
         judge.within(rows, params.K2, Outcome::kAccept, asked.beta);
}

OptimalDesign design_optimal_plan(const LotParameters& params, int32_t max_n) {
  OptimalDesign result;
  result.max_n = max_n;
  LagrangeDp dp(params);
  MultiplierSearch search(params, dp, max_n, false, true);
  const bool in_form = search.run(default_start(params, max_n));
  result.passes = search.passes;
  result.bound_j = search.bound;
  result.bound_multipliers = search.bound_at;
  if (!in_form) {
    result.end = OptimalEnd::kOutOfForm;
    result.out_of_form = search.out_of_form;
    return result;
  }
  if (search.candidates.empty()) {
    result.end = OptimalEnd::kNoPlan;
    return result;
  }
  // Each of the best plans met, polished; the least J of them.
  result.end = OptimalEnd::kFound;
  result.design.end = DesignEnd::kComplete;
  const int64_t budget = (int64_t{1} << 25) / static_cast<int64_t>(search.candidates.size());
  OcWorkspace workspace;
  result.j = kInfinity;
  for (MultiplierSearch::Candidate& candidate : search.candidates) {
    SamplingPlan polished = Polish(params).run(candidate.plan, budget);
    SamplingPlan& plan = meets_risks(params, polished) ? polished : candidate.plan;
    const OcPoint at_k1 = evaluate_lot(plan, params.K1, workspace);
    const OcPoint at_k2 = evaluate_lot(plan, params.K2, workspace);
    const double j = 0.5 * (at_k1.asn + at_k2.asn);
    if (j < result.j) {
      result.j = j;
      result.alpha = at_k1.p_reject;
      result.beta = at_k2.p_accept;
      result.multipliers = candidate.at;
      result.design.plan = std::move(plan);
    }
  }
  return result;
}

JBound lower_bound_J(const LotParameters& params, int32_t max_n, Multipliers start,
                     std::size_t kept_states) {
  if (!(start.l1 > 0.0) || !(start.l2 > 0.0)) start = default_start(params, max_n);
  // The passes stop at a horizon H below M as long as what a plan can do past
  // H no longer moves the bound: a pass that lets the states at H go on for
  // one item bounds from below, one that stops them there from above.
  const int32_t single = exact_single_plan(params).n;
  int32_t horizon = std::min<int32_t>(max_n, std::max(64, 6 * single));
  JBound result;
  result.j = -kInfinity;
  LagrangeDp dp(params, kept_states);
  // The work of the certificate is held to about kBoundWork states of
  // passes, so that a lot whose plans run long (K1 and K2 close together)
  // gets its bound in seconds: a weaker bound, never a false one. A pass
  // visits about horizon times the band's width, some tens of counts near
  // the single plan's acceptance number.
  constexpr int64_t kBoundWork = 2'000'000'000;
  const int64_t band = std::max<int64_t>(16, 4 * static_cast<int64_t>(std::sqrt(single + 1.0)));
  int64_t work = 0;
  for (;;) {
    const bool open_end = horizon < max_n;
    MultiplierSearch search(params, dp, horizon, open_end, false);
    search.pass_budget = std::max<int64_t>(8, (kBoundWork - work) / (horizon * band));
    search.run(start);
    work += search.passes * int64_t{horizon} * band;
    result.passes += search.passes;
    if (search.bound > result.j) {
      result.j = search.bound;
      result.multipliers = search.bound_at;
      result.horizon = horizon;
    }
    start = search.bound_at;
    if (!open_end || std::isinf(search.bound)) break;
    const Pass closed = dp.run(search.bound_at, horizon, false, false);
    ++result.passes;
    const double above = certificate(closed.any, search.bound_at, params, horizon);
    if (above - search.bound <= 1e-6 * (1.0 + std::fabs(search.bound))) break;
    if (work >= kBoundWork) break;
    horizon = static_cast<int32_t>(std::min<int64_t>(max_n, 3 * static_cast<int64_t>(horizon) / 2));
  }
  return result;
}

}  // namespace kestor
