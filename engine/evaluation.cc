// The summary and verdict of an evaluated plan.
#include "engine/evaluation.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace kestor {

namespace {

/// Values that differ only by the rounding of the evaluation are the same
/// value: the first k that comes within it of the largest is where the
/// largest is reached.
constexpr double kRounding = 1e-10;

/// The points known of one curve, the grid's and those the refinement adds,
/// by k.
class KnownPoints {
 public:
  KnownPoints(std::span<const OcPoint> grid, const LotEvaluator& evaluate) : evaluate_(evaluate) {
    for (const OcPoint& point : grid) points_.emplace(point.k, point);
  }

  /// Evaluates the k of first..last not yet known, unless that would take
  /// the k evaluated past `limit`; false then.
  bool cover(int64_t first, int64_t last, std::size_t limit) {
    std::vector<int32_t> ks;
    for (int64_t k = first; k <= last; ++k) {
      if (!points_.contains(static_cast<int32_t>(k))) ks.push_back(static_cast<int32_t>(k));
    }
    return add(ks, limit);
  }
  /// The same for the k of `ks`, by rising k.
  bool add(std::span<const int32_t> wanted, std::size_t limit) {
    std::vector<int32_t> ks;
    for (const int32_t k : wanted) {
      if (!points_.contains(k)) ks.push_back(k);
    }
    if (ks.empty()) return true;
    if (evaluated_ + ks.size() > limit) return false;
    const std::vector<OcPoint> points = evaluate_(ks);
    for (const OcPoint& point : points) points_.emplace(point.k, point);
    evaluated_ += ks.size();
    return true;
  }

  const std::map<int32_t, OcPoint>& points() const { return points_; }
  bool known(int64_t k) const { return points_.contains(static_cast<int32_t>(k)); }
  double value(int64_t k, double OcPoint::*field) const {
    return points_.at(static_cast<int32_t>(k)).*field;
  }
  /// The known k next below and above `k` (`k` itself where there is none).
  int32_t below(int32_t k) const {
    const auto it = points_.find(k);
    return it == points_.begin() ? k : std::prev(it)->first;
  }
  int32_t above(int32_t k) const {
    const auto it = std::next(points_.find(k));
    return it == points_.end() ? k : it->first;
  }
  std::size_t evaluated() const { return evaluated_; }

 private:
  const LotEvaluator& evaluate_;
  std::map<int32_t, OcPoint> points_;
  std::size_t evaluated_ = 0;
};

/// The k of the largest value of `field` among the known k of lo..hi, the
/// first of equal ones.
int32_t largest_in(const KnownPoints& known, double OcPoint::*field, int32_t lo, int32_t hi) {
  int32_t best = lo;
  double largest = -1.0;
  for (auto it = known.points().lower_bound(lo); it != known.points().end() && it->first <= hi;
       ++it) {
    if (it->second.*field > largest) {
      largest = it->second.*field;
      best = it->first;
    }
  }
  return best;
}

/// The largest value of `field` over the known k and the first k within the
/// rounding of it.
void first_largest(const KnownPoints& known, double OcPoint::*field, double& value, int32_t& at) {
  double largest = 0.0;
  for (const auto& [k, point] : known.points()) largest = std::max(largest, point.*field);
  value = largest;
  at = 0;
  for (const auto& [k, point] : known.points()) {
    if (point.*field >= largest * (1.0 - kRounding)) {
      at = k;
      return;
    }
  }
}

/// One maximum's refinement; see refine_largest(). Returns whether it ran
/// its course.
bool refine_one(KnownPoints& known, double OcPoint::*field, int32_t lot_size) {
  const std::size_t limit = known.evaluated() + kRefineLimit;
  const int32_t top = known.points().rbegin()->first;
  int32_t best = largest_in(known, field, 0, top);
  if (known.value(best, field) <= 0.0) return true;  // 0 throughout the grid
  int32_t lo = known.below(best);
  int32_t hi = known.above(best);
  // A wide gap is narrowed around the best of k spread evenly over it.
  while (hi - lo - 1 > kRefineEveryK) {
    std::vector<int32_t> ks;
    for (int64_t j = 1; j <= kZoomPoints; ++j) {
      ks.push_back(static_cast<int32_t>(lo + (int64_t{hi} - lo) * j / (kZoomPoints + 1)));
    }
    if (!known.add(ks, limit)) return false;
    best = largest_in(known, field, lo, hi);
    const int32_t next_lo = known.below(best);
    const int32_t next_hi = known.above(best);
    lo = next_lo;
    hi = next_hi;
  }
  if (!known.cover(lo + 1, hi - 1, limit)) return false;

  // Beyond the known k on either side while the values still rise, and
  // below the first k that reaches the largest while they still reach it;
  // each step takes a few k at once.
  constexpr int64_t kStep = 16;
  auto value = [&](int64_t k) { return known.value(k, field); };
  best = largest_in(known, field, 0, top);
  for (int64_t k = best; k < lot_size; ++k) {
    if (!known.known(k + 1) && !known.cover(k + 1, std::min<int64_t>(lot_size, k + kStep), limit)) {
      return false;
    }
    if (!(value(k + 1) > value(k))) break;
  }
  double largest = 0.0;
  int32_t first = 0;
  first_largest(known, field, largest, first);
  for (int64_t k = first; k > 0;) {
    if (!known.known(k - 1) && !known.cover(std::max<int64_t>(0, k - kStep), k - 1, limit)) {
      return false;
    }
    if (!(value(k - 1) > value(k) || value(k - 1) >= largest * (1.0 - kRounding))) break;
    --k;
    largest = std::max(largest, value(k));
  }
  return true;
}

}  // namespace

OcSummary summarize_oc(const LotParameters& params, std::span<const OcPoint> points) {
  OcSummary s;
  const OcPoint& at_k1 = oc_point_at(points, params.K1);
  const OcPoint& at_k2 = oc_point_at(points, params.K2);
  s.actual_alpha = at_k1.p_reject;
  s.actual_beta = at_k2.p_accept;
  s.undecided_k1 = at_k1.p_undecided;
  s.undecided_k2 = at_k2.p_undecided;
  s.asn_k1 = at_k1.asn;
  s.asn_k2 = at_k2.asn;
  s.ati_k1 = at_k1.ati;
  s.within_k1 = at_k1.decided_within;
  s.within_k2 = at_k2.decided_within;
  s.beyond_k1 = at_k1.p_beyond;
  s.beyond_k2 = at_k2.p_beyond;
  auto first_largest = [&](double OcPoint::*field, double& value, int32_t& at) {
    double largest = 0.0;
    for (const OcPoint& point : points) largest = std::max(largest, point.*field);
    value = largest;
    at = 0;
    for (const OcPoint& point : points) {
      if (point.*field >= largest * (1.0 - kRounding)) {
        at = point.k;
        return;
      }
    }
  };
  first_largest(&OcPoint::asn, s.max_asn, s.max_asn_k);
  first_largest(&OcPoint::aoq, s.aoql, s.aoql_k);
  first_largest(&OcPoint::p_beyond, s.max_beyond, s.max_beyond_k);
  // Sample sizes are whole numbers: the first k of the largest is exact.
  for (const OcPoint& point : points) {
    if (point.decided_within[kLevel99] > s.max_within_99) {
      s.max_within_99 = point.decided_within[kLevel99];
      s.max_within_99_k = point.k;
    }
    if (point.decided_within[kLevel999] > s.max_within_999) {
      s.max_within_999 = point.decided_within[kLevel999];
      s.max_within_999_k = point.k;
    }
  }
  for (const OcPoint& point : points) {
    if (point.cut_at == 0) continue;
    ++s.cut_lots;
    s.cut_mass = std::max(s.cut_mass, point.cut_mass);
  }
  s.lots = points.size();
  s.every_k = points.size() == static_cast<std::size_t>(params.N) + 1;
  return s;
}

Evaluation judged(const LotParameters& params, int32_t last_sample_size,
                  std::vector<OcPoint> points) {
  Evaluation e;
  e.points = std::move(points);
  e.summary = summarize_oc(params, e.points);
  e.verdict = judge_risks(params, last_sample_size, e.points);
  return e;
}

void refine_largest(OcSummary& summary, std::span<const OcPoint> grid, int32_t lot_size,
                    const LotEvaluator& evaluate) {
  if (summary.every_k || grid.empty()) return;
  KnownPoints known(grid, evaluate);
  summary.max_asn_search = refine_one(known, &OcPoint::asn, lot_size) ? LargestSearch::kRefined
                                                                      : LargestSearch::kStopped;
  summary.aoql_search = refine_one(known, &OcPoint::aoq, lot_size) ? LargestSearch::kRefined
                                                                   : LargestSearch::kStopped;
  first_largest(known, &OcPoint::asn, summary.max_asn, summary.max_asn_k);
  first_largest(known, &OcPoint::aoq, summary.aoql, summary.aoql_k);
  summary.refined_lots = known.evaluated();
}

void refine_largest(Evaluation& evaluation, const SamplingPlan& plan, unsigned threads) {
  refine_largest(evaluation.summary, evaluation.points, plan.lot_size(),
                 [&](std::span<const int32_t> ks) { return evaluate_oc(plan, ks, threads); });
}

Evaluation evaluate_plan(const LotParameters& params, const SamplingPlan& plan,
                         std::span<const int32_t> ks, unsigned threads,
                         const EvaluationProgress& progress, int32_t single_n) {
  return judged(params, plan.last_sample_size(),
                evaluate_oc(plan, ks, threads, progress, single_n));
}

}  // namespace kestor
