// The tests' brute force over every plan of a tiny lot, in whole numbers:
// each of the N! orderings of the lot carried to the state its first n items
// reach, so that risks and J come out as exact counts of orderings.
#pragma once

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/plan.h"
#include "engine/plan_types.h"

namespace kestor::testing {

// Stepping from n to n + 1 splits a state's orderings exactly, since each
// holds the factor (N - n)!.

inline int64_t factorial(int n) { return n <= 1 ? 1 : n * factorial(n - 1); }

/// Orderings rejected, accepted, and items inspected summed over orderings,
/// for a lot of k nonconforming items.
struct Counts {
  int64_t reject = 0;
  int64_t accept = 0;
  int64_t items = 0;
};

/// The open orderings of one sample size over the counts lo, lo + 1, ...
struct Open {
  int64_t lo = 0;
  std::vector<int64_t> mass;
};

/// The next item drawn from every open state of sample size n.
inline Open draw(const Open& open, int64_t n, int64_t N, int64_t k) {
  Open next;
  next.lo = open.lo;
  next.mass.assign(open.mass.size() + 1, 0);
  for (std::size_t i = 0; i < open.mass.size(); ++i) {
    const int64_t d = open.lo + static_cast<int64_t>(i);
    next.mass[i] += open.mass[i] * (N - n - (k - d)) / (N - n);
    next.mass[i + 1] += open.mass[i] * (k - d) / (N - n);
  }
  return next;
}

/// The exact counts of a plan at k.
inline Counts exact_counts(const SamplingPlan& plan, int64_t k) {
  const int64_t N = plan.lot_size();
  Open open{0, {factorial(static_cast<int>(N))}};
  Counts c;
  for (int64_t n = 0; n < plan.last_sample_size(); ++n) {
    open = draw(open, n, N, k);
    if (n + 1 < 2) continue;
    const PlanRow row = plan.row(static_cast<int32_t>(n + 1));
    for (std::size_t i = 0; i < open.mass.size(); ++i) {
      const Decision decision = row.decision(open.lo + static_cast<int64_t>(i));
      if (decision == Decision::kContinue) continue;
      (decision == Decision::kAccept ? c.accept : c.reject) += open.mass[i];
      c.items += open.mass[i] * (n + 1);
      open.mass[i] = 0;
    }
  }
  for (const int64_t m : open.mass) EXPECT_EQ(m, 0) << "a lot is left undecided";
  return c;
}

/// Every plan of the plan type for a tiny lot that decides by sample size M,
/// walked depth first: at each sample size, the counts the plan reaches are
/// split into accepting, going on and rejecting ones in every way; a split
/// that goes on nowhere ends the plan (a split where every count rejects,
/// 0 among them, too, though no closing row holds it). Counts no lot
/// produces are trimmed from the ends, so each plan is met once.
class Enumeration {
 public:
  Enumeration(const LotParameters& p, int M) : p_(p), M_(M) {}

  struct Totals {
    Counts k1, k2;
  };
  /// Calls leaf(totals) for every plan; cut(totals, open items at the next
  /// sample size under K1 and K2) returns true to skip every plan below.
  template <class Leaf, class Cut>
  void walk(Leaf leaf, Cut cut) {
    const int64_t all = factorial(p_.N);
    Open one{0, {all}}, two{0, {all}};
    for (int64_t n = 0; n < 2; ++n) {
      one = draw(one, n, p_.N, p_.K1);
      two = draw(two, n, p_.N, p_.K2);
    }
    visit(2, one, two, Totals{}, leaf, cut);
  }

 private:
  template <class Leaf, class Cut>
  void visit(int64_t n, Open one, Open two, Totals t, Leaf& leaf, Cut& cut) {
    // Trim counts neither lot produces.
    while (!one.mass.empty() && one.mass.back() == 0 && two.mass.back() == 0) {
      one.mass.pop_back();
      two.mass.pop_back();
    }
    while (!one.mass.empty() && one.mass.front() == 0 && two.mass.front() == 0) {
      one.mass.erase(one.mass.begin());
      two.mass.erase(two.mass.begin());
      ++one.lo;
      ++two.lo;
    }
    const int64_t w = static_cast<int64_t>(one.mass.size());
    for (int64_t accept = 0; accept <= w; ++accept) {
      for (int64_t go = 0; accept + go <= w; ++go) {
        if (n == M_ && go > 0) continue;
        Totals u = t;
        Open next_one{one.lo + accept, {}}, next_two{two.lo + accept, {}};
        int64_t open1 = 0, open2 = 0;
        for (int64_t i = 0; i < w; ++i) {
          const auto s = static_cast<std::size_t>(i);
          if (i < accept) {
            u.k1.accept += one.mass[s];
            u.k2.accept += two.mass[s];
          } else if (i < accept + go) {
            next_one.mass.push_back(one.mass[s]);
            next_two.mass.push_back(two.mass[s]);
            open1 += one.mass[s];
            open2 += two.mass[s];
            continue;
          } else {
            u.k1.reject += one.mass[s];
            u.k2.reject += two.mass[s];
          }
          u.k1.items += one.mass[s] * n;
          u.k2.items += two.mass[s] * n;
        }
        if (cut(u, open1 * (n + 1), open2 * (n + 1))) continue;
        if (go == 0) {
          leaf(u);
          continue;
        }
        visit(n + 1, draw(next_one, n, p_.N, p_.K1), draw(next_two, n, p_.N, p_.K2), u, leaf, cut);
      }
    }
  }

  const LotParameters& p_;
  int64_t M_;
};

/// The risk asked by a level 1 - risk, read as the decimal it is typed as
/// (the shortest of at most 15 places that reads back as the double).
inline mpq_class asked_risk(double level) {
  char text[64];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*f", digits, level);
    if (std::strtod(text, nullptr) == level) break;
  }
  // text is "0.ddd" or "1.ddd": level = integer / 10^places.
  std::string s(text);
  const std::size_t point = s.find('.');
  const std::string digits = s.substr(0, point) + s.substr(point + 1);
  mpz_class scale = 1;
  for (std::size_t i = point + 1; i < s.size(); ++i) scale *= 10;
  mpq_class risk(scale - mpz_class(digits, 10), scale);
  risk.canonicalize();
  return risk;
}

/// The largest count of the N! orderings a risk asked by `level` may take.
inline int64_t risk_limit(double level, int N) {
  const mpq_class limit = asked_risk(level) * factorial(N);
  return mpz_class(limit).get_si();  // floor: the limit is not negative
}

/// The least J over the plans of the enumeration that meet both risks, as
/// an exact rational of orderings; negative when none meets them.
inline mpq_class least_j(const LotParameters& p, int M) {
  const int64_t alpha = risk_limit(p.one_minus_alpha, p.N),
                beta = risk_limit(p.one_minus_beta, p.N);
  int64_t best = -1;  // k1.items + k2.items of the best
  Enumeration(p, M).walk(
      [&](const Enumeration::Totals& t) {
        if (t.k1.reject <= alpha && t.k2.accept <= beta) {
          const int64_t items = t.k1.items + t.k2.items;
          if (best < 0 || items < best) best = items;
        }
      },
      [&](const Enumeration::Totals& t, int64_t open1, int64_t open2) {
        return t.k1.reject > alpha || t.k2.accept > beta ||
               (best >= 0 && t.k1.items + t.k2.items + open1 + open2 >= best);
      });
  if (best < 0) return -1;
  return mpq_class(best, 2 * factorial(p.N));
}

}  // namespace kestor::testing
