// The comparison table.
#include "oc/comparison.h"

#include "oc/verdict_text.h"
#include "text/format.h"

namespace kestor {

namespace {

const char* wald_gap(WaldUndefined why) {
  switch (why) {
    case WaldUndefined::kHighIsLot:
      return "not defined: K2 = N makes p2 = 1 and ln((1-p1)/(1-p2)) infinite";
    case WaldUndefined::kAlphaZero:
      return "not defined: 1-alpha = 1 makes h2 = ln((1-beta)/alpha)/G infinite";
    case WaldUndefined::kBetaZero:
      return "not defined: 1-beta = 1 makes h1 = ln((1-alpha)/beta)/G infinite";
    case WaldUndefined::kNone:
      break;
  }
  return "";
}

}  // namespace

Comparison compare_plans(const LotParameters& params, const Evaluation& self) {
  std::vector<int32_t> ks;
  for (const OcPoint& point : self.points) ks.push_back(point.k);
  Comparison c;
  c.wald = wald_lines(params);
  c.single = exact_single_plan(params);
  ComparedPlan mine;
  mine.name = "this";
  mine.evaluation = self;
  // Both comparison plans judge from sample size 2 on; their verdicts need
  // only that they judge something.
  ComparedPlan binomial;
  binomial.name = "binomial";
  binomial.defined = c.wald.undefined == WaldUndefined::kNone;
  if (binomial.defined) {
    binomial.evaluation = judged(params, 2, evaluate_wald_plan(c.wald, params.N, ks));
  }
  ComparedPlan single;
  single.name = "single";
  single.evaluation = judged(params, 2, evaluate_single_plan(params.N, c.single, ks));
  // Where this plan's largest values were refined beyond its grid, theirs are.
  if (self.summary.max_asn_search != LargestSearch::kOverPoints) {
    if (binomial.defined) {
      refine_largest(binomial.evaluation.summary, binomial.evaluation.points, params.N,
                     [&](std::span<const int32_t> more) {
                       return evaluate_wald_plan(c.wald, params.N, more);
                     });
    }
    refine_largest(single.evaluation.summary, single.evaluation.points, params.N,
                   [&](std::span<const int32_t> more) {
                     return evaluate_single_plan(params.N, c.single, more);
                   });
  }
  c.plans = {std::move(mine), std::move(binomial), std::move(single)};
  return c;
}

std::string comparison_text(const LotParameters& p, const Comparison& c) {
  std::string text = "Against the plans in use, each evaluated exactly on this lot:\n";
  text += formatted("%-9s %10s %10s %12s %13s %12s %10s %10s\n",
                    {"plan", "ASN at K1", "ASN at K2", "largest ASN", "actual alpha", "actual beta",
                     "AOQL", "ATI at K1"});
  for (const ComparedPlan& plan : c.plans) {
    if (!plan.defined) {
      text += formatted("%-9s %s\n", {plan.name, wald_gap(c.wald.undefined)});
      continue;
    }
    const OcSummary& s = plan.evaluation.summary;
    text += formatted("%-9s %10.4f %10.4f %12.4f %13.6g %12.6g %10.6f %10.4f\n",
                      {plan.name, s.asn_k1, s.asn_k2, s.max_asn, s.actual_alpha, s.actual_beta,
                       s.aoql, s.ati_k1});
  }
  // A comparison plan's own shortfalls, under its line.
  auto shortfalls = [&](const ComparedPlan& plan) {
    if (!plan.defined || plan.evaluation.verdict.meets()) return;
    std::string notes;
    for (const std::string& note : verdict_notes(p, plan.evaluation.verdict)) {
      notes += (notes.empty() ? "" : "; ") + note;
    }
    text += formatted("%-9s %s: %s.\n",
                      {"", verdict_word(plan.evaluation.verdict).c_str(), notes.c_str()});
  };
  if (c.wald.undefined == WaldUndefined::kNone) {
    text += formatted(
        "binomial: Wald's plan for p1 = %.6g and p2 = %.6g, truncated at n = N = %d:\n"
        "          accept when d <= %.6g n - %.6g, reject when d >= %.6g n + %.6g.\n",
        {c.wald.p1, c.wald.p2, p.N, c.wald.s, c.wald.h1, c.wald.s, c.wald.h2});
    if (wald_decides_at_first_item(c.wald)) {
      text +=
          "          Its lines decide at the first item already; like every plan here it "
          "is judged from the second.\n";
    }
    shortfalls(c.plans[1]);
  }
  text += formatted(
      "single:   inspect n = %d %s; accept when at most c = %d of them are nonconforming, else "
      "reject.\n",
      {c.single.n, c.single.n == 1 ? "item" : "items", c.single.c});
  shortfalls(c.plans[2]);

  return text + comparison_saving(p, c) + ".\n";
}

std::string comparison_saving(const LotParameters& p, const Comparison& c) {
  const Evaluation& self = c.plans[0].evaluation;
  if (self.verdict.judged_nothing) {
    return "This plan judges no sample size, so the comparison shows what it fails to do";
  }
  std::string saving =
      formatted("At K1 = %d this plan inspects %.2f items on average", {p.K1, self.summary.asn_k1});
  const char* joint = ", ";
  for (std::size_t i = 1; i < c.plans.size(); ++i) {
    const ComparedPlan& other = c.plans[i];
    if (!other.defined) continue;
    const double asn = other.evaluation.summary.asn_k1;
    const double diff = asn - self.summary.asn_k1;
    const double size = diff >= 0 ? diff : -diff;
    saving += joint;
    joint = " and ";
    saving += formatted(
        "%.2f (%.1f%%) %s than the %s plan's %.2f",
        {size, asn > 0 ? 100.0 * size / asn : 0.0, diff >= 0 ? "fewer" : "more", other.name, asn});
  }
  if (!self.verdict.meets()) saving += ", but it " + falls_short_of_what_was_asked();
  return saving;
}

}  // namespace kestor
