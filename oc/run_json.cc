// The JSON object of a run.
#include "oc/run_json.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "oc/also_table.h"
#include "oc/oc_summary.h"
#include "oc/verdict_text.h"

namespace kestor {

namespace {

/// How a largest value was found: over every k, over the k evaluated, or
/// refined off the grid to its end or to the refinement's limit.
std::string_view search_name(LargestSearch search, bool every_k) {
  // With every k evaluated there is nothing left to refine, so `every_k` settles the name whatever
  // `search` holds.
  if (every_k) return "every-k";
  switch (search) {
    case LargestSearch::kOverPoints:
      return "points";
    case LargestSearch::kRefined:
      return "refined";
    case LargestSearch::kStopped:
      return "stopped";
  }
  // Reached only by a value outside the enumerators handled above; it gives an empty name.
  return {};
}

/// A count or null.
void optional_integer(JsonWriter& json, const std::optional<int32_t>& value) {
  if (value) {
    json.integer(*value);
  } else {
    json.null();
  }
}

// The counterpart of optional_integer for doubles. The caller has already written the key, so a
// value has to follow even when there is none to give: null stands in for it.
void optional_number(JsonWriter& json, const std::optional<double>& value) {
  if (value) {
    json.number(*value);
  } else {
    json.null();
  }
}

// An empty vector gives an empty array, not null, so a reader can loop over the result without a
// test.
void write_strings(JsonWriter& json, const std::vector<std::string>& texts) {
  json.begin_array();
  for (const std::string& text : texts) json.string(text);
  json.end_array();
}

// Writes the values as they were typed, before any correction. kValueNames and `given` are read
// with the same index, so their orders must agree; a field added to one needs its place in the
// other.
void write_given(JsonWriter& json, const OcCommand& command) {
  json.begin_object();
  for (std::size_t i = 0; i < kFieldCount; ++i) json.key(kValueNames[i]).string(command.given[i]);
  json.end_object();
}

// `command` must be the one that `corrected` was made from, because each note quotes the text
// given for its field. An --also lot therefore passes its own command, not the run's.
void write_corrections(JsonWriter& json, const OcCommand& command,
                       const CorrectedParameters& corrected) {
  json.begin_array();
  for (const Correction& c : corrected.corrections) {
    json.begin_object();
    json.key("field").string(field_name(c.field));
    json.key("rule").string(correction_rule_name(c.rule));
    json.key("given").number(c.given);
    json.key("used").number(c.used);
    json.key("low").number(c.low);
    json.key("high").number(c.high);
    // The field's enum value serves as the index into `given`, so the enum must keep the order of
    // the given values.
    json.key("note").string(correction_note(c, command.given[static_cast<std::size_t>(c.field)]));
    json.end_object();
  }
  json.end_array();
}

/// K1 and K2 as --p1 and --p2 gave them, or null.
void write_shares(JsonWriter& json, const std::optional<CountsOfShares>& shares) {
  if (!shares) {
    json.null();
    return;
  }
  json.begin_object();
  // The share goes through its decimal text and back, so the number written is the double that
  // this text reads as. std::stod throws if the text does not start with a number.
  json.key("p1").number(std::stod(decimal_text(shares->p1)));
  json.key("p2").number(std::stod(decimal_text(shares->p2)));
  json.key("N").integer(shares->N);
  json.key("K1").integer(shares->K1);
  json.key("K2").integer(shares->K2);
  json.key("sentence").string(shares_text(*shares));
  json.end_object();
}

void write_lot(JsonWriter& json, const LotParameters& p) {
  json.begin_object();
  json.key("N").integer(p.N);
  json.key("K1").integer(p.K1);
  json.key("K2").integer(p.K2);
  // The cast keeps the division from being done in integers, which would give 0 for any count
  // below N. K1 = 2 in a lot of N = 200 gives 0.01.
  json.key("p1").number(static_cast<double>(p.K1) / p.N);
  json.key("p2").number(static_cast<double>(p.K2) / p.N);
  json.key("one_minus_alpha").number(p.one_minus_alpha);
  json.key("one_minus_beta").number(p.one_minus_beta);
  json.key("alpha").number(p.alpha);
  json.key("beta").number(p.beta);
  json.key("reject_limit").number(p.reject_limit);
  json.key("accept_limit").number(p.accept_limit);
  json.end_object();
}

// Writes the same keys for either kind of design. The classic one leaves `designed` empty, so it
// has no bounds or sentence to give and those keys are null.
void write_design(JsonWriter& json, const OcCommand& command, const LotRun& lot) {
  json.begin_object();
  if (!lot.designed) {
    json.key("name").string("classic");
    json.key("max_n").null();
    json.key("bound_all_plans").null();
    json.key("bound_within_max_n").null();
    json.key("sentence").null();
  } else {
    const DesignedPlan& d = *lot.designed;
    json.key("name").string(design_name(d.kind));
    json.key("max_n");
    optional_integer(json, d.max_n);
    json.key("bound_all_plans").number(d.certificate.all_plans);
    json.key("bound_within_max_n");
    // Without a largest sample size there is nothing for this bound to be within, so null is
    // written whatever the certificate holds.
    optional_number(json, d.max_n ? d.certificate.within_max_n : std::nullopt);
    json.key("sentence").string(design_sentence(d, command.design.max_n.kind, lot.single.n));
  }
  json.end_object();
}

// Takes the lot's `design`, not the one inside `designed`: design_lot moves the plan out of that
// copy, so its rows would be missing here. Keys that belong to one kind of end are null for the
// others.
void write_plan(JsonWriter& json, const PlanDesign& design) {
  const SamplingPlan& plan = design.plan;
  json.begin_object();
  json.key("end").string(design_end_name(design.end));
  json.key("last_sample_size").integer(plan.last_sample_size());
  json.key("last_row");
  // The first sample size judged is 2, so a smaller last sample size means a plan without rows,
  // and last_row is not asked for.
  if (plan.last_sample_size() >= 2) {
    const PlanRow row = plan.last_row();
    json.begin_object();
    json.key("n").integer(row.n);
    json.key("acceptance");
    optional_integer(json, row.acceptance);
    json.key("rejection");
    optional_integer(json, row.rejection);
    json.key("closes").boolean(row.closes());
    json.end_object();
  } else {
    json.null();
  }
  json.key("exhausted");
  if (design.end == DesignEnd::kExhausted) {
    json.string(exhausted_capacity(design));
  } else {
    json.null();
  }
  json.key("abort_sample_size");
  // The abort size is written only for an exhausted design. The optional is spelled out because a
  // plain int32_t and std::nullopt have no common type for the conditional.
  optional_integer(json, design.end == DesignEnd::kExhausted
                             ? std::optional<int32_t>(design.abort_sample_size)
                             : std::nullopt);
  json.key("least_max_n");
  // Given only when no plan was found within the largest sample size asked; a design with another
  // end writes null.
  optional_integer(json, design.end == DesignEnd::kInfeasible
                             ? std::optional<int32_t>(design.least_max_n)
                             : std::nullopt);
  json.key("outcome").string(design_outcome(design));
  json.end_object();
}

/// The least sample sizes by which 50, 90, 99 and 99.9 % of lots are
/// decided, null where a level is not reached within the plan.
void write_decided_within(JsonWriter& json,
                          const std::array<int32_t, kDecidedLevels.size()>& within) {
  json.begin_array();
  // The entries keep the order of the levels, and kNotReached turns into null so that the marker
  // cannot be taken for a sample size. Levels met at 12, 20 and 31 items with the last one missed
  // give [12, 20, 31, null].
  for (const int32_t n : within) {
    if (n == kNotReached) {
      json.null();
    } else {
      json.integer(n);
    }
  }
  json.end_array();
}

// Expects the summary of an evaluated lot; run_json writes null in its place when the design found
// no plan.
void write_summary(JsonWriter& json, const OcSummary& s) {
  json.begin_object();
  json.key("actual_alpha").number(s.actual_alpha);
  json.key("actual_beta").number(s.actual_beta);
  json.key("undecided_k1").number(s.undecided_k1);
  json.key("undecided_k2").number(s.undecided_k2);
  json.key("asn_k1").number(s.asn_k1);
  json.key("asn_k2").number(s.asn_k2);
  json.key("j").number(s.mean_asn());
  json.key("ati_k1").number(s.ati_k1);
  json.key("largest_asn").number(s.max_asn);
  json.key("largest_asn_k").integer(s.max_asn_k);
  json.key("largest_asn_over").string(search_name(s.max_asn_search, s.every_k));
  json.key("aoql").number(s.aoql);
  json.key("aoql_k").integer(s.aoql_k);
  json.key("aoql_over").string(search_name(s.aoql_search, s.every_k));
  json.key("decided_within_k1");
  write_decided_within(json, s.within_k1);
  json.key("decided_within_k2");
  write_decided_within(json, s.within_k2);
  json.key("p_more_than_single_k1").number(s.beyond_k1);
  json.key("p_more_than_single_k2").number(s.beyond_k2);
  json.key("largest_decided_within_99");
  // The same marker as in the decided-within lists, turned into null here too. The k that follows
  // is written without this test, so it is a number even beside a null.
  optional_integer(json, s.max_within_99 == kNotReached ? std::nullopt
                                                        : std::optional<int32_t>(s.max_within_99));
  json.key("largest_decided_within_99_k").integer(s.max_within_99_k);
  json.key("largest_decided_within_999");
  optional_integer(json, s.max_within_999 == kNotReached
                             ? std::nullopt
                             : std::optional<int32_t>(s.max_within_999));
  json.key("largest_decided_within_999_k").integer(s.max_within_999_k);
  json.key("ks_evaluated").integer(static_cast<int64_t>(s.lots));
  json.key("refined_ks").integer(static_cast<int64_t>(s.refined_lots));
  json.key("cut_ks").integer(static_cast<int64_t>(s.cut_lots));
  json.key("cut_mass").number(s.cut_mass);
  json.end_object();
}

// The flags and both lists of texts come from the same verdict. The lot's parameters are needed
// only for the wording.
void write_verdict(JsonWriter& json, const LotParameters& p, const RiskVerdict& v) {
  json.begin_object();
  json.key("meets").boolean(v.meets());
  json.key("word").string(verdict_word(v));
  json.key("alpha_worse").boolean(v.alpha_worse);
  json.key("beta_worse").boolean(v.beta_worse);
  json.key("judged_nothing").boolean(v.judged_nothing);
  json.key("never_rejects").boolean(v.never_rejects);
  json.key("never_accepts").boolean(v.never_accepts);
  json.key("undecided").boolean(v.undecided);
  json.key("largest_undecided").number(v.largest_undecided);
  json.key("largest_undecided_k").integer(v.largest_undecided_k);
  json.key("sentences");
  write_strings(json, verdict_sentences(p, v));
  json.key("shortfalls");
  write_strings(json, verdict_notes(p, v));
  json.end_object();
}

/// A row of the comparison's table, or of the --also table.
void write_row(JsonWriter& json, const LotParameters& p, const ComparedPlan& plan) {
  // A plan that is not defined keeps its row with all the keys: its figures are null and "gap"
  // says why. A defined plan has its figures and a null gap.
  json.begin_object();
  json.key("name").string(plan.name);
  json.key("in_use").boolean(plan.in_use);
  json.key("defined").boolean(plan.defined);
  json.key("gap");
  if (plan.defined) {
    json.null();
  } else {
    json.string(plan.gap);
  }
  const OcSummary& s = plan.evaluation.summary;
  // Arguments are worked out before `defined` is tested, so mean_asn() runs on the summary of an
  // undefined plan as well; its result is then dropped for null.
  const auto figure = [&](std::string_view name, double value) {
    json.key(name);
    if (plan.defined) {
      json.number(value);
    } else {
      json.null();
    }
  };
  figure("j", s.mean_asn());
  figure("asn_k1", s.asn_k1);
  figure("asn_k2", s.asn_k2);
  figure("largest_asn", s.max_asn);
  figure("actual_alpha", s.actual_alpha);
  figure("actual_beta", s.actual_beta);
  figure("aoql", s.aoql);
  figure("ati_k1", s.ati_k1);
  json.key("most_n");
  optional_integer(json, plan.defined ? std::optional<int32_t>(plan.largest_n) : std::nullopt);
  json.key("verdict");
  if (plan.defined) {
    json.string(verdict_word(plan.evaluation.verdict));
  } else {
    json.null();
  }
  json.key("shortfalls");
  // The shortfalls of an undefined plan are an empty array, unlike the null of its figures.
  write_strings(
      json, plan.defined ? verdict_notes(p, plan.evaluation.verdict) : std::vector<std::string>{});
  json.end_object();
}

void write_comparison(JsonWriter& json, const LotParameters& p, const Comparison& c) {
  json.begin_object();
  json.key("bound_j").number(c.bound_j);
  json.key("binomial");
  // The constants of the binomial plan are written only where they exist for this lot; otherwise
  // the whole object is null, while the single plan and the rows still follow.
  if (c.wald.undefined == WaldUndefined::kNone) {
    json.begin_object();
    json.key("p1").number(c.wald.p1);
    json.key("p2").number(c.wald.p2);
    json.key("s").number(c.wald.s);
    json.key("h1").number(c.wald.h1);
    json.key("h2").number(c.wald.h2);
    json.end_object();
  } else {
    json.null();
  }
  json.key("single").begin_object();
  json.key("n").integer(c.single.n);
  json.key("c").integer(c.single.c);
  json.end_object();
  json.key("plans").begin_array();
  for (const ComparedPlan& plan : c.plans) write_row(json, p, plan);
  json.end_array();
  // The saving comes as a phrase without its full stop, which is added here to make a sentence.
  json.key("saving").string(comparison_saving(p, c) + ".");
  json.end_object();
}

// Reads three lists by one index: the commands, the lots run and their table rows. The loop is
// bounded by the lots run, which can be fewer than the commands, because run_oc stops after an
// --also lot that finds no plan. With three such lots and no plan for the second, two are written.
void write_also(JsonWriter& json, const OcCommand& command, const OcRun& run) {
  const std::vector<ComparedPlan> rows = also_rows(run);
  json.begin_array();
  for (std::size_t i = 0; i < run.also.size(); ++i) {
    const OcCommand& given = command.also[i];
    const LotRun& lot = run.also[i];
    json.begin_object();
    json.key("given");
    write_given(json, given);
    json.key("corrections");
    write_corrections(json, given, lot.corrected);
    json.key("lot");
    write_lot(json, lot.params());
    json.key("shares");
    write_shares(json, lot.shares);
    json.key("plan");
    // When the memory ran short the design was reset to an empty one, so null is written rather
    // than the fields of a plan that was not made.
    if (lot.out_of_memory) {
      json.null();
    } else {
      write_plan(json, lot.design);
    }
    json.key("row");
    write_row(json, lot.params(), rows[i]);
    json.end_object();
  }
  json.end_array();
}

// Only shares of 1 are clamped; `asn` and `ati` are numbers of items and go out as they are. The
// lower test takes 0 in as well, so a negative zero is written as a plain 0.
void write_points(JsonWriter& json, const OcRun& run) {
  // A chance is written inside [0, 1], as the CSV writes it.
  auto chance = [](double value) { return value <= 0.0 ? 0.0 : std::min(value, 1.0); };
  json.begin_array();
  // Goes by the k asked for, not by all the points evaluated, so K1 and K2 added to a --k list for
  // the summary's sake do not appear as rows.
  for (const OcPoint& point : asked_points(run)) {
    json.begin_object();
    json.key("k").integer(point.k);
    json.key("p").number(static_cast<double>(point.k) / run.lot.params().N);
    json.key("p_accept").number(chance(point.p_accept));
    json.key("p_reject").number(chance(point.p_reject));
    json.key("p_undecided").number(chance(point.p_undecided));
    json.key("asn").number(point.asn);
    json.key("aoq").number(chance(point.aoq));
    json.key("ati").number(point.ati);
    json.key("decided_within");
    write_decided_within(json, point.decided_within);
    json.key("p_more_than_single").number(chance(point.p_beyond));
    json.end_object();
  }
  json.end_array();
}

}  // namespace

// Builds the object from results already in `run`, computing no plan of its own. Apart from the
// line number and the points, which the options govern, each top-level key is written on every
// run, with null or an empty array where there is nothing to tell.
std::string run_json(const OcCommand& command, const OcRun& run, const RunJsonOptions& options) {
  JsonWriter json(options.layout);
  const LotRun& lot = run.lot;
  const LotParameters& p = lot.params();
  // run_oc returns before the evaluation when the design is infeasible, so summary, verdict and
  // points must not be read then. An exhausted design still has a plan and was evaluated.
  const bool evaluated = lot.design.end != DesignEnd::kInfeasible;
  json.begin_object();
  if (options.line) json.key("line").integer(*options.line);
  json.key("given");
  write_given(json, command);
  json.key("corrections");
  write_corrections(json, command, lot.corrected);
  json.key("lot");
  write_lot(json, p);
  json.key("shares");
  write_shares(json, lot.shares);
  json.key("design");
  write_design(json, command, lot);
  json.key("plan");
  write_plan(json, lot.design);
  json.key("summary");
  if (evaluated) {
    write_summary(json, lot.evaluation.summary);
  } else {
    json.null();
  }
  json.key("verdict");
  if (evaluated) {
    write_verdict(json, p, lot.evaluation.verdict);
  } else {
    json.null();
  }
  json.key("comparison");
  // Empty both when no comparison was asked for and when the memory ran short for it; the two look
  // the same here.
  if (run.comparison) {
    write_comparison(json, p, *run.comparison);
  } else {
    json.null();
  }
  json.key("also");
  write_also(json, command, run);
  // Without --k, the number of k asked for tells a full list from a grid: a lot of N = 20 has 21
  // values, 0 to 20, so 21 rows are "every-k" and fewer are "grid".
  if (options.points) {
    // Which k the points are: those of --k, every k = 0..N, or the grid.
    json.key("points_are")
        .string(command.ks_given                                           ? "asked"
                : run.asked_ks.size() == static_cast<std::size_t>(p.N) + 1 ? "every-k"
                                                                           : "grid");
    json.key("points");
    if (evaluated) {
      write_points(json, run);
    } else {
      // An empty array rather than null, so "points" has one type whenever it is present.
      json.begin_array().end_array();
    }
  }
  json.end_object();
  return json.text() + "\n";
}

}  // namespace kestor
