// The enumeration of every plan of a tiny lot.
#include "engine/enumerated_design.h"

#include <cmath>
#include <vector>

#include "engine/plan_risks.h"

namespace kestor {

namespace {

int64_t factorial(int64_t n) { return n <= 1 ? 1 : n * factorial(n - 1); }

/// The open orderings of one sample size over the counts lo, lo + 1, ...
struct Open {
  int64_t lo = 0;
  std::vector<int64_t> mass;
};

/// The next item drawn from every open state of sample size n: of the
/// orderings at (n, d), a share (k - d) / (N - n) draws a nonconforming item.
Open draw(const Open& open, int64_t n, int64_t N, int64_t k) {
  Open next;
  next.lo = open.lo;
  next.mass.assign(open.mass.size() + 1, 0);
  for (std::size_t i = 0; i < open.mass.size(); ++i) {
    const int64_t d = open.lo + static_cast<int64_t>(i);
    next.mass[i] += open.mass[i] / (N - n) * (N - n - (k - d));
    next.mass[i + 1] += open.mass[i] / (N - n) * (k - d);
  }
  return next;
}

/// Orderings rejected under K1, accepted under K2, and items summed over
/// the orderings of both lots.
struct Totals {
  int64_t reject1 = 0;
  int64_t accept2 = 0;
  int64_t items = 0;
};

class Walk {
 public:
  /// floor(all * limit), in a double-width product.
  static int64_t scaled_down(int64_t all, const RiskLimit& limit) {
    __extension__ using Wide = unsigned __int128;
    return static_cast<int64_t>(static_cast<Wide>(all) * limit.numerator / limit.denominator);
  }

  Walk(const LotParameters& p, int32_t max_n, int64_t best_items)
      : p_(p), M_(max_n), best_items_(best_items) {
    const int64_t all = factorial(p.N);
    const RiskLimit alpha = RiskLimit::asked(p.one_minus_alpha);
    const RiskLimit beta = RiskLimit::asked(p.one_minus_beta);
    // The most orderings a risk may take: floor(all * numerator / denominator).
    alpha_ = scaled_down(all, alpha);
    beta_ = scaled_down(all, beta);
  }

  std::optional<SamplingPlan> run() {
    const int64_t all = factorial(p_.N);
    Open one{0, {all}}, two{0, {all}};
    for (int64_t n = 0; n < 2; ++n) {
      one = draw(one, n, p_.N, p_.K1);
      two = draw(two, n, p_.N, p_.K2);
    }
    visit(2, std::move(one), std::move(two), Totals{});
    if (best_.empty()) return std::nullopt;
    SamplingPlan plan(p_.N);
    for (const PlanRow& row : best_) plan.append(row);
    return plan;
  }

 private:
  void visit(int64_t n, Open one, Open two, Totals t) {
    // Counts neither lot produces are left out at both ends.
    while (!one.mass.empty() && one.mass.back() == 0 && two.mass.back() == 0) {
      one.mass.pop_back();
      two.mass.pop_back();
    }
    std::size_t skip = 0;
    while (skip < one.mass.size() && one.mass[skip] == 0 && two.mass[skip] == 0) ++skip;
    one.mass.erase(one.mass.begin(), one.mass.begin() + static_cast<std::ptrdiff_t>(skip));
    two.mass.erase(two.mass.begin(), two.mass.begin() + static_cast<std::ptrdiff_t>(skip));
    one.lo += static_cast<int64_t>(skip);
    two.lo = one.lo;
    const int64_t lo = one.lo;
    const int64_t w = static_cast<int64_t>(one.mass.size());
    for (int64_t accept = 0; accept <= w; ++accept) {
      for (int64_t go = 0; accept + go <= w; ++go) {
        if (n == M_ && go > 0) continue;
        // A row that rejects every count, 0 among them, has no numbers
        // that close.
        if (go == 0 && accept == 0 && lo == 0) continue;
        Totals u = t;
        Open next_one{lo + accept, {}}, next_two{lo + accept, {}};
        int64_t open = 0;
        for (int64_t i = 0; i < w; ++i) {
          const auto s = static_cast<std::size_t>(i);
          if (i < accept) {
            u.accept2 += two.mass[s];
          } else if (i < accept + go) {
            next_one.mass.push_back(one.mass[s]);
            next_two.mass.push_back(two.mass[s]);
            open += one.mass[s] + two.mass[s];
            continue;
          } else {
            u.reject1 += one.mass[s];
          }
          u.items += (one.mass[s] + two.mass[s]) * n;
        }
        if (u.reject1 > alpha_ || u.accept2 > beta_) continue;
        if (u.items + open * (n + 1) >= best_items_) continue;
        PlanRow row;
        row.n = static_cast<int32_t>(n);
        if (go == 0) {
          row.acceptance = static_cast<int32_t>(lo + accept - 1);
          row.rejection = static_cast<int32_t>(lo + accept);
        } else {
          if (accept > 0) row.acceptance = static_cast<int32_t>(lo + accept - 1);
          if (accept + go < w) row.rejection = static_cast<int32_t>(lo + accept + go);
        }
        rows_.push_back(row);
        if (go == 0) {
          best_items_ = u.items;
          best_ = rows_;
        } else {
          visit(n + 1, draw(next_one, n, p_.N, p_.K1), draw(next_two, n, p_.N, p_.K2), u);
        }
        rows_.pop_back();
      }
    }
  }

  const LotParameters& p_;
  int64_t M_;
  int64_t best_items_;
  int64_t alpha_ = 0;
  int64_t beta_ = 0;
  std::vector<PlanRow> rows_;
  std::vector<PlanRow> best_;
};

}  // namespace

std::optional<SamplingPlan> least_j_plan(const LotParameters& params, int32_t max_n, double below) {
  // J = items / (2 N!): a plan below `below` has fewer items than this.
  int64_t items = INT64_MAX;
  if (std::isfinite(below)) {
    items = static_cast<int64_t>(std::ceil(below * 2.0 * static_cast<double>(factorial(params.N))));
  }
  return Walk(params, max_n, items).run();
}

}  // namespace kestor
