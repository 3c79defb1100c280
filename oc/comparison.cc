// The comparison table.
#include "oc/comparison.h"

#include <algorithm>
#include <utility>

#include "oc/oc_summary.h"
#include "oc/verdict_text.h"
#include "text/figure.h"
#include "text/format.h"

namespace kestor {

namespace {

// Gives the text that stands in place of the figures in an undefined binomial row. For kNone it
// returns the empty string, which is never printed because comparison_rows reads the gap only when
// `defined` is false.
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

// The start value 4 is the length of the heading "plan", which comparison_rows pads to the same
// width. With the rows of compare_plans the longest name is "optimal --max-n single", so the width
// is 22.
std::size_t name_width(std::span<const ComparedPlan> plans) {
  std::size_t width = 4;
  for (const ComparedPlan& plan : plans) width = std::max(width, plan.name.size());
  return width;
}

std::string comparison_rows(std::span<const ComparedPlan> plans) {
  // The name column as wide as the longest name.
  const std::size_t width = name_width(plans);
  // Pads on the right. The subtraction is unsigned, so a name longer than `width` would wrap to a
  // huge count; taking `width` from these same plans rules that out.
  auto name = [&](const std::string& n) { return n + std::string(width - n.size(), ' '); };
  std::string text =
      formatted("%s %10s %10s %10s %12s %13s %12s %10s %10s %10s %10s %10s %12s %14s\n",
                {name("plan").c_str(), "J", "ASN at K1", "ASN at K2", "largest ASN", "actual alpha",
                 "actual beta", "AOQL", "ATI at K1", "most n", "99% at K1", "99% at K2",
                 "largest 99%", "P(>single) K1"});
  // A percentile no n reaches shows as "-".
  auto within = [](int32_t n) {
    return n == kNotReached ? std::string("-") : formatted("%d", {n});
  };
  for (const ComparedPlan& plan : plans) {
    // An undefined plan has only a default evaluation, so its row ends after the gap and its
    // figures are not read.
    if (!plan.defined) {
      text += formatted("%s %s\n", {name(plan.name).c_str(), plan.gap.c_str()});
      continue;
    }
    const OcSummary& s = plan.evaluation.summary;
    // The field widths repeat those of the header and must change together with them. The
    // temporary strings behind the c_str() pointers live until the whole statement ends, so they
    // outlast the call.
    text += formatted(
        "%s %10.4f %10.4f %10.4f %12.4f %13.6g %12.6g %10s %10.4f %10d %10s %10s %12s %14.6g\n",
        {name(plan.name).c_str(), s.mean_asn(), s.asn_k1, s.asn_k2, s.max_asn, s.actual_alpha,
         s.actual_beta, figure_text(s.aoql, 6).c_str(), s.ati_k1, plan.largest_n,
         within(s.within_k1[kLevel99]).c_str(), within(s.within_k2[kLevel99]).c_str(),
         within(s.max_within_99).c_str(), s.beyond_k1});
  }
  return text;
}

std::string shortfall_line(const LotParameters& params, const ComparedPlan& plan,
                           std::size_t width) {
  // `defined` is tested first because an undefined plan was never judged and its verdict means
  // nothing.
  if (!plan.defined || plan.evaluation.verdict.meets()) return {};
  std::string notes;
  for (const std::string& note : verdict_notes(params, plan.evaluation.verdict)) {
    notes += (notes.empty() ? "" : "; ") + note;
  }
  std::string name = plan.name;
  // The larger of the two widths is taken so that resize only ever pads: a `width` below the
  // name's length would otherwise cut the name.
  name.resize(std::max(width, name.size()), ' ');
  return formatted("%s %s: %s.\n",
                   {name.c_str(), verdict_word(plan.evaluation.verdict).c_str(), notes.c_str()});
}

// Fills the rows in a fixed order, this plan first, because comparison_text and comparison_saving
// read it as plans[0]. Every plan is evaluated at the k of `self`'s points, so a column compares
// like with like.
Comparison compare_plans(const LotParameters& params, const Evaluation& self,
                         int32_t last_sample_size, double bound_j, const SinglePlan& single_plan) {
  std::vector<int32_t> ks;
  for (const OcPoint& point : self.points) ks.push_back(point.k);
  Comparison c;
  c.wald = wald_lines(params);
  c.single = single_plan;
  c.bound_j = bound_j;
  // Whether this plan's largest ASN was searched beyond its points. The other rows follow this one
  // flag, so largest values are sought the same way throughout; for a --k list it is false and no
  // row looks at further k.
  const bool refined = self.summary.max_asn_search != LargestSearch::kOverPoints;
  ComparedPlan mine;
  mine.name = "this";
  mine.largest_n = last_sample_size;
  mine.evaluation = self;
  c.plans.push_back(std::move(mine));
  // Every design of the exact engine, as --design and --max-n give it.
  const std::pair<const char*, DesignRequest> designs[] = {
      {"sprt", {DesignKind::kSprt, {MaxN::Kind::kNone}}},
      {"calibrated", {DesignKind::kCalibrated, {MaxN::Kind::kNone}}},
      {"optimal", {DesignKind::kOptimal, {MaxN::Kind::kDefault}}},
      {"optimal --max-n single", {DesignKind::kOptimal, {MaxN::Kind::kSingle}}},
  };
  for (const auto& [name, request] : designs) {
    ComparedPlan row;
    row.name = name;
    const DesignedPlan designed = design_plan(params, request);
    // An infeasible design keeps its row, with the reason in place of figures, so the table's
    // order and length stay the same for every lot.
    if (designed.design.end == DesignEnd::kInfeasible) {
      row.defined = false;
      row.gap = "no plan of this design meets both risks";
    } else {
      const SamplingPlan& plan = designed.design.plan;
      row.largest_n = plan.last_sample_size();
      row.evaluation = evaluate_plan(params, plan, ks, 0, {}, c.single.n);
      if (refined) {
        // The callback evaluates this design at whatever further k the search asks for. It holds
        // `plan` by reference, which is valid here because `designed` lives until the end of the
        // iteration.
        refine_largest(row.evaluation.summary, row.evaluation.points, params.N,
                       [&](std::span<const int32_t> more) { return evaluate_oc(plan, more); });
      }
    }
    c.plans.push_back(std::move(row));
  }
  // Both plans in use judge from sample size 2 on; their verdicts need only
  // that they judge something.
  ComparedPlan binomial;
  binomial.name = "binomial";
  binomial.in_use = true;
  // The gap is assigned either way and is empty when the lines are finite. Evaluation waits for
  // this flag, since infinite lines give no plan to evaluate.
  binomial.defined = c.wald.undefined == WaldUndefined::kNone;
  binomial.gap = wald_gap(c.wald.undefined);
  binomial.largest_n = params.N;
  if (binomial.defined) {
    binomial.evaluation =
        judged(params, 2, evaluate_wald_plan(c.wald, params.N, ks, 0, c.single.n));
  }
  ComparedPlan single;
  single.name = "single";
  single.in_use = true;
  single.largest_n = c.single.n;
  single.evaluation = judged(params, 2, evaluate_single_plan(params.N, c.single, ks));
  // Where this plan's largest values were refined beyond its grid, theirs are.
  if (refined) {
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
  // The plans in use go last, binomial before single; comparison_saving names them in this order.
  c.plans.push_back(std::move(binomial));
  c.plans.push_back(std::move(single));
  return c;
}

// Needs at least one plan in `c`, as plans[0] is read as this plan. Shortfalls of the designs come
// straight after the table, while those of the plans in use follow the line that states each
// plan's rule.
std::string comparison_text(const LotParameters& p, const Comparison& c) {
  std::string text =
      "Against the other designs and the plans in use, each evaluated exactly on this lot:\n";
  text += comparison_rows(c.plans);
  // The largest values of k asked for alone are no plan's largest ASN or
  // AOQL, and the table says so as the summary does.
  const OcSummary& own = c.plans[0].evaluation.summary;
  if (!own.every_k && own.max_asn_search == LargestSearch::kOverPoints) {
    text += formatted(
        "The largest ASN and the AOQL of each plan are over the %d values of k evaluated, not "
        "every k = 0..%d.\n",
        {static_cast<int64_t>(own.lots), p.N});
  }
  const std::size_t width = name_width(c.plans);
  // Can be called for any plan: shortfall_line returns an empty string when there is nothing to
  // report.
  auto shortfalls = [&](const ComparedPlan& plan) { text += shortfall_line(p, plan, width); };
  for (std::size_t i = 1; i < c.plans.size(); ++i) {
    if (!c.plans[i].in_use) shortfalls(c.plans[i]);
  }
  text += formatted("No plan that meets these risks can have J below %.4f.\n", {c.bound_j});
  // Found by name and left null when `c.plans` has no such row, hence the checks before use.
  const ComparedPlan* binomial = nullptr;
  const ComparedPlan* single = nullptr;
  for (const ComparedPlan& plan : c.plans) {
    if (plan.name == "binomial") binomial = &plan;
    if (plan.name == "single") single = &plan;
  }
  // Must be tested before the general case, which also has kNone. Here h1 is printed as a sample
  // size to reach, not as the offset of a line.
  if (c.wald.undefined == WaldUndefined::kNone && c.wald.zero_low()) {
    text += formatted(
        "binomial: Wald's plan for p1 = 0 and p2 = %.6g, truncated at n = N = %d: its ratio\n"
        "          is infinite at the first nonconforming item: accept when d = 0 and\n"
        "          n >= %.6g, reject when d >= 1.\n",
        {c.wald.p2, p.N, c.wald.h1});
    if (binomial != nullptr) shortfalls(*binomial);
  } else if (c.wald.undefined == WaldUndefined::kNone) {
    // With s = 0.05, h1 = 1 and h2 = 1.5, for example, at n = 40 the plan accepts when d <= 1,
    // rejects when d >= 3.5, so from 4 on, and continues at 2 or 3.
    text += formatted(
        "binomial: Wald's plan for p1 = %.6g and p2 = %.6g, truncated at n = N = %d:\n"
        "          accept when d <= %.6g n - %.6g, reject when d >= %.6g n + %.6g.\n",
        {c.wald.p1, c.wald.p2, p.N, c.wald.s, c.wald.h1, c.wald.s, c.wald.h2});
    if (wald_decides_at_first_item(c.wald)) {
      text +=
          "          Its lines decide at the first item already; like every plan here it "
          "is judged from the second.\n";
    }
    if (binomial != nullptr) shortfalls(*binomial);
  }
  text += formatted(
      "single:   inspect n = %d %s; accept when at most c = %d of them are nonconforming, else "
      "reject.\n",
      {c.single.n, c.single.n == 1 ? "item" : "items", c.single.c});
  if (single != nullptr) shortfalls(*single);

  return text + comparison_saving(p, c) + ".\n";
}

std::string comparison_saving(const LotParameters& p, const Comparison& c) {
  const Evaluation& self = c.plans[0].evaluation;
  if (self.verdict.judged_nothing) {
    return "This plan judges no sample size, so the comparison shows what it fails to do";
  }
  std::string saving = formatted("At K1 = %d (p1 = %s) this plan inspects %.2f items on average",
                                 {p.K1, share_text(p.K1, p.N).c_str(), self.summary.asn_k1});
  const char* joint = ", ";
  for (const ComparedPlan& other : c.plans) {
    // Skips the other designs and this plan itself, and an undefined binomial plan, which has no
    // ASN to compare.
    if (!other.in_use || !other.defined) continue;
    const double asn = other.evaluation.summary.asn_k1;
    const double diff = asn - self.summary.asn_k1;
    const double size = diff >= 0 ? diff : -diff;
    saving += joint;
    joint = " and ";
    // The percentage is of the other plan's ASN: 78.72 items against a single plan's 102 gives
    // "23.28 (22.8%) fewer". Equal ASNs read as 0.00 fewer, and an ASN of 0 prints 0% instead of
    // dividing by zero.
    saving += formatted("%.2f (%.1f%%) %s than the %s plan's %.2f",
                        {size, asn > 0 ? 100.0 * size / asn : 0.0, diff >= 0 ? "fewer" : "more",
                         other.name.c_str(), asn});
  }
  // A smaller ASN may come from missing the risks, so the saving is not stated without that.
  if (!self.verdict.meets()) saving += ", but it " + falls_short_of_what_was_asked();
  return saving;
}

}  // namespace kestor
