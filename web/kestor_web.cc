// The page's one door into the engine: the five fields, the design and the
// largest sample size as typed in, read and corrected as kestor-oc reads and
// corrects its arguments, the plan designed and evaluated, and the texts
// kestor-oc writes (summary, chart, CSV files, plan card). The comparison with the other
// designs and the plans in use, which takes longer than the plan itself on a
// large lot, comes after it, from compare_last(), so that the page shows the plan
// first.
//
// design() keeps the last run, whose OC CSV file ocCsv() writes; the plan
// CSV file is written from the plan's steps as design() gave them, by either
// copy of the engine, so a download always matches what the page shows.
// Everything here is single-threaded: the page runs one copy on its main
// thread and others in workers, for lots that take longer, many simulated
// lots and large plan files, that it may end at any time. Memory that runs
// short is an answer (`outOfMemory`), never an abort.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <array>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/design.h"
#include "engine/oc_curve.h"
#include "engine/single_plan.h"
#include "oc/chart/chart.h"
#include "oc/command_line.h"
#include "oc/comparison.h"
#include "oc/oc_csv.h"
#include "oc/oc_summary.h"
#include "oc/plan_card.h"
#include "oc/plan_csv.h"
#include "oc/record.h"
#include "oc/run.h"
#include "oc/verdict_text.h"

namespace kestor {
namespace {

using emscripten::val;

/// The last run, and the largest sample size asked of its design, which the
/// summary speaks of.
struct Computed {
  OcRun run;
  MaxN::Kind asked = MaxN::Kind::kDefault;
};
Computed last;

/// Tells the page's function, when it gave one, how far the run has come:
/// ("design", sample size reached, N) while the plan is designed, then
/// ("evaluation", values of k evaluated, values of k to evaluate).
class PageObserver : public RunObserver {
 public:
  explicit PageObserver(const val& progress)
      : progress_(progress.isNull() || progress.isUndefined() ? nullptr : &progress) {}
  void design_started(std::size_t /*lot*/, const LotParameters& params) override {
    lot_size_ = params.N;
  }
  void design_progress(double done, int32_t n) override {
    // A design that does not walk the sample sizes tells its share done,
    // shown as that share of the lot's size.
    const double reached = n > 0 ? static_cast<double>(n) : done * lot_size_;
    if (progress_ != nullptr) (*progress_)(std::string("design"), reached, lot_size_);
  }
  void evaluation_progress(std::size_t done, std::size_t total) override {
    if (progress_ != nullptr) {
      (*progress_)(std::string("evaluation"), static_cast<double>(done),
                   static_cast<double>(total));
    }
  }

 private:
  const val* progress_;
  int32_t lot_size_ = 0;
};

/// The usage errors of the five fields, one {field, index, kind, given,
/// message} for each field that does not read, the message without the
/// value's name.
val field_error_list(const std::vector<FieldError>& field_errors) {
  val list = val::array();
  for (const FieldError& e : field_errors) {
    val entry = val::object();
    entry.set("field", std::string(field_name(e.field)));
    entry.set("index", static_cast<int>(e.field));
    entry.set("kind", std::string(field_error_kind_name(e.kind)));
    entry.set("given", e.given);
    entry.set("message", field_error_text(e));
    list.call<void>("push", entry);
  }
  return list;
}

/// The index of the design and of the largest sample size among the page's
/// fields, after the five values.
constexpr int kDesignIndex = static_cast<int>(kFieldCount);
constexpr int kMaxNIndex = kDesignIndex + 1;

/// Appends to `list` the usage error {field, index, kind, given, message} of
/// the design's field or of the largest sample size's.
void push_option_error(val& list, const char* field, int index, const char* kind,
                       const std::string& given, const std::string& message) {
  val entry = val::object();
  entry.set("field", std::string(field));
  entry.set("index", index);
  entry.set("kind", std::string(kind));
  entry.set("given", given);
  entry.set("message", message);
  list.call<void>("push", entry);
}

/// The design and the largest sample size as typed, read as kestor-oc reads
/// --design and --max-n into `request`, the largest sample size "default"
/// for the design's own (as when --max-n is not given); each that does not
/// read adds its error to `errors`. Returns true iff both read.
bool read_design_fields(const std::string& design_text, const std::string& max_n_text,
                        DesignRequest& request, val& errors) {
  bool read = true;
  const std::string problem = read_design_name(design_text, request.kind);
  if (!problem.empty()) {
    push_option_error(errors, "design", kDesignIndex, "not-design", design_text, problem);
    read = false;
  }
  if (max_n_text != "default") {
    const std::string problem = read_max_n(max_n_text, request.max_n);
    if (!problem.empty()) {
      push_option_error(errors, "max-n", kMaxNIndex, "not-max-n", max_n_text, problem);
      read = false;
    }
  }
  return read;
}

/// The five fields read into `command` as kestor-oc reads its values: the
/// K1 and K2 fields as the shares --p1 and --p2 of N when `as_shares`, the
/// ACCEPT and REJECT fields as the risks --alpha and --beta when
/// `as_risks`, the lot's values from the fields left. Each field that does
/// not read adds its error to `errors`: a share or a risk in kestor-oc's
/// words without the option's name, each read beside a value that reads
/// (0), so that both of a pair are told at once. Returns true iff every
/// field reads.
bool read_lot_fields(const std::array<std::string, kFieldCount>& fields, bool as_shares,
                     bool as_risks, OcCommand& command, val& errors) {
  const std::string zero = "0";
  bool form_read = true;
  // The fields that give an option's value: each is read alone, its pair
  // at options[i ^ 1].
  struct OptionField {
    Field field;
    const char* name;
    bool taken;
    const char* kind;
  };
  const OptionField options[] = {{Field::kK1, "p1", as_shares, "not-share"},
                                 {Field::kK2, "p2", as_shares, "not-share"},
                                 {Field::kAccept, "alpha", as_risks, "not-risk"},
                                 {Field::kReject, "beta", as_risks, "not-risk"}};
  for (std::size_t i = 0; i < std::size(options); ++i) {
    const OptionField& o = options[i];
    if (!o.taken) continue;
    const std::string& text = fields[static_cast<std::size_t>(o.field)];
    std::array<std::string_view, 4> texts = {"", "", "", ""};
    texts[i] = text;
    texts[i ^ 1] = zero;
    LotForm trial;
    const std::string problem =
        text.empty() ? std::string(i < 2 ? "the share " : "the risk ") + o.name + " is empty"
                     : read_lot_form(texts[0], texts[1], texts[2], texts[3], trial);
    if (problem.empty()) continue;
    const std::string lead = std::string("--") + o.name + ": ";
    push_option_error(errors, o.name, static_cast<int>(o.field), text.empty() ? "empty" : o.kind,
                      text, problem.starts_with(lead) ? problem.substr(lead.size()) : problem);
    form_read = false;
  }
  // A pair that does not read stands aside for 0, so that the other fields
  // are still read and told.
  LotForm form;
  const std::string& p1 = fields[1];
  const std::string& p2 = fields[2];
  const std::string& alpha = fields[3];
  const std::string& beta = fields[4];
  const bool shares_read = as_shares && read_lot_form(p1, p2, "", "", form).empty();
  const bool risks_read = as_risks && read_lot_form("", "", alpha, beta, form).empty();
  if (as_shares && !shares_read) form.p1 = form.p2 = ExactDecimal{};
  if (as_risks && !risks_read) form.alpha = form.beta = ExactDecimal{};
  std::vector<std::string> tokens;
  for (const Field field : lot_fields(form))
    tokens.push_back(fields[static_cast<std::size_t>(field)]);
  command = command_of_values(tokens, form);
  // Counts of shares that stood aside are none the user gave.
  if (!shares_read) command.shares.reset();
  const val lot_errors = field_error_list(command.field_errors);
  for (int i = 0; i < lot_errors["length"].as<int>(); ++i) errors.call<void>("push", lot_errors[i]);
  return form_read && command.action == OcCommand::Action::kRun;
}

/// The corrections, one {field, index, given, used, rule, note} for each
/// value changed: the value as typed, the value the plan uses, the rule, and
/// the note without the value's name and the value given.
val correction_list(const OcCommand& command, const CorrectedParameters& corrected) {
  val list = val::array();
  for (const Correction& c : corrected.corrections) {
    const std::size_t index = static_cast<std::size_t>(c.field);
    val entry = val::object();
    entry.set("field", std::string(field_name(c.field)));
    entry.set("index", static_cast<int>(index));
    entry.set("given", command.given[index]);
    entry.set("used", c.used);
    entry.set("rule", std::string(correction_rule_name(c.rule)));
    entry.set("note", correction_text(c));
    list.call<void>("push", entry);
  }
  return list;
}

/// A copy of `values` as a JavaScript typed array of `Array` (Int32Array, Float64Array).
template <typename T>
val typed_copy(const char* type, const std::vector<T>& values) {
  return val::global(type).new_(emscripten::typed_memory_view(values.size(), values.data()));
}

// ---------------------------------------------------------------- chart
// What the page reads beside the chart: where each panel is and its scales,
// and the plan's decisions for the simulated inspection.

/// The chart's layout in the picture's coordinates: its size, the curves' k
/// range and lot size, and for each panel by its kind ("plan", "oc", "asn",
/// "aoq", "ati") the frame {x, y, width, height} of its plot area and its
/// scales {data0, px0, data1, px1}: x of the sample size n on the plan panel
/// and of k on the others (`xOf` says which), read from `from` to `to`, y of
/// the count d or of the panel's value. A plan that judges no sample size has
/// no plan scales (null).
val layout_object(const ChartLayout& layout) {
  auto scale = [](const std::optional<Scale>& s) {
    if (!s) return val::null();
    val o = val::object();
    o.set("data0", s->data0);
    o.set("px0", s->px0);
    o.set("data1", s->data1);
    o.set("px1", s->px1);
    return o;
  };
  val panels = val::array();
  for (const PanelLayout& unplaced : layout.panels) {
    const PanelLayout panel = layout.placed(unplaced);
    val frame = val::object();
    frame.set("x", panel.frame.x);
    frame.set("y", panel.frame.y);
    frame.set("width", panel.frame.width);
    frame.set("height", panel.frame.height);
    val o = val::object();
    o.set("kind", std::string(panel_kind_name(panel.kind)));
    o.set("frame", frame);
    o.set("xOf", std::string(panel.kind == PanelKind::kPlan ? "n" : "k"));
    o.set("from", panel.first);
    o.set("to", panel.last);
    o.set("x", scale(panel.x));
    o.set("y", scale(panel.y));
    panels.call<void>("push", o);
  }
  val out = val::object();
  out.set("width", layout.width);
  out.set("height", layout.height);
  out.set("kMax", layout.k_max);
  out.set("lotSize", layout.lot_size);
  out.set("panels", panels);
  return out;
}

/// The plan whose inspections the page simulates: the one it shows, which
/// either copy of the engine may have designed.
SamplingPlan simulated;

/// The plan of `steps` (as design() gives them, a number that does not
/// exist as -1) for a lot of `lot_size` items, judged to `last_sample_size`.
SamplingPlan plan_of_steps(int32_t lot_size, int32_t last_sample_size, const val& steps) {
  const std::vector<int32_t> n = emscripten::convertJSArrayToNumberVector<int32_t>(steps["n"]);
  const std::vector<int32_t> a =
      emscripten::convertJSArrayToNumberVector<int32_t>(steps["acceptance"]);
  const std::vector<int32_t> r =
      emscripten::convertJSArrayToNumberVector<int32_t>(steps["rejection"]);
  SamplingPlan plan(lot_size);
  for (std::size_t i = 0; i < n.size(); ++i) {
    PlanRow row;
    if (a[i] >= 0) row.acceptance = a[i];
    if (r[i] >= 0) row.rejection = r[i];
    plan.append_through(i + 1 < n.size() ? n[i + 1] - 1 : last_sample_size, row);
  }
  return plan;
}

/// Makes the plan of `steps` the one simulated_decision() follows.
void simulate_plan(int32_t lot_size, int32_t last_sample_size, val steps) {
  simulated = plan_of_steps(lot_size, last_sample_size, steps);
}

/// What the simulated plan does with `d` nonconforming items among the
/// first `n` drawn, as the page's kestor_decision() codes it.
enum class SimulatedDecision : int32_t {
  kDrawOn = 0,  ///< Draw the next item (also before sample size 2, judged first).
  kAccept = 1,
  kReject = 2,
  kUndecided = 3,  ///< From the last sample size on, when that decides neither.
};
/// The record's walk and the simulation's follow the one rule of
/// record_state(), whose states these codes are, in its order.
SimulatedDecision simulated_decision(int32_t n, int32_t d) {
  static_assert(static_cast<int>(RecordState::kUndecided) == 3);
  if (n < 2) return SimulatedDecision::kDrawOn;
  return static_cast<SimulatedDecision>(record_state(simulated, n, d));
}

/// The page's fields read as kestor-oc reads its command line: the command
/// with its design, and the result the page gets so far, its `fieldErrors`
/// and `shares` (the line on the counts the shares gave, where they gave
/// them).
struct PageFields {
  OcCommand command;
  val result = val::object();
  bool values_read = false;
  bool options_read = false;
};
PageFields read_page_fields(const std::array<std::string, kFieldCount>& fields,
                            const std::string& design_text, const std::string& max_n_text,
                            bool as_shares, bool as_risks) {
  PageFields read;
  val errors = val::array();
  read.values_read = read_lot_fields(fields, as_shares, as_risks, read.command, errors);
  read.options_read = read_design_fields(design_text, max_n_text, read.command.design, errors);
  read.result.set("fieldErrors", errors);
  if (read.command.shares) read.result.set("shares", shares_text(*read.command.shares));
  return read;
}

/// The five fields, the design and the largest sample size read and
/// corrected as design() reads them, without the plan: `fieldErrors` (empty
/// when every field reads), `shares`, the line kestor-oc prints on the
/// counts the shares gave (where they gave them), and, when every field
/// reads, the corrections and the lot size `N` the plan would be designed
/// for. The page decides from this N where to work the plan out.
val read_fields(std::string N, std::string K1, std::string K2, std::string accept,
                std::string reject, std::string design_text, std::string max_n_text, bool as_shares,
                bool as_risks) {
  PageFields read =
      read_page_fields({N, K1, K2, accept, reject}, design_text, max_n_text, as_shares, as_risks);
  if (!read.values_read) return read.result;
  const CorrectedParameters corrected =
      corrected_parameters(read.command.raw, least_low_number(read.command));
  read.result.set("corrections", correction_list(read.command, corrected));
  if (read.options_read) read.result.set("N", corrected.params.N);
  return read.result;
}

/// `result` of design() completed with the last run: the corrections, the
/// plan, its evaluation, the design and its certificate, the summary and the
/// chart.
val with_run(const OcCommand& command, val result) {
  const LotRun& lot = last.run.lot;
  const LotParameters& p = lot.params();
  const SamplingPlan& plan = lot.design.plan;
  const Evaluation& evaluation = lot.evaluation;

  result.set("corrections", correction_list(command, lot.corrected));

  val params = val::object();
  params.set("N", p.N);
  params.set("K1", p.K1);
  params.set("K2", p.K2);
  params.set("oneMinusAlpha", p.one_minus_alpha);
  params.set("alpha", p.alpha);
  params.set("oneMinusBeta", p.one_minus_beta);
  params.set("beta", p.beta);
  params.set("rejectLimit", p.reject_limit);
  params.set("acceptLimit", p.accept_limit);
  result.set("params", params);

  result.set("end", std::string(design_end_name(lot.design.end)));
  result.set("outcome", design_outcome(lot.design));
  result.set("last", plan.last_sample_size());
  // The steps, a number that does not exist as -1.
  std::vector<int32_t> step_n, step_a, step_r;
  for (const PlanRow& s : plan.steps()) {
    step_n.push_back(s.n);
    step_a.push_back(s.acceptance.value_or(-1));
    step_r.push_back(s.rejection.value_or(-1));
  }
  val steps = val::object();
  steps.set("n", typed_copy("Int32Array", step_n));
  steps.set("acceptance", typed_copy("Int32Array", step_a));
  steps.set("rejection", typed_copy("Int32Array", step_r));
  result.set("steps", steps);

  const std::vector<OcPoint>& points = evaluation.points;
  std::vector<double> curve(points.size());
  val oc = val::object();
  auto column = [&](const char* name, double OcPoint::*field) {
    for (std::size_t k = 0; k < curve.size(); ++k) curve[k] = points[k].*field;
    oc.set(name, typed_copy("Float64Array", curve));
  };
  column("pAccept", &OcPoint::p_accept);
  column("pReject", &OcPoint::p_reject);
  column("pUndecided", &OcPoint::p_undecided);
  column("asn", &OcPoint::asn);
  column("aoq", &OcPoint::aoq);
  column("ati", &OcPoint::ati);
  result.set("oc", oc);
  // Element i of the curves belongs to the i-th k evaluated; every k when
  // there are N + 1.
  if (points.size() != static_cast<std::size_t>(p.N) + 1) {
    result.set("ks", typed_copy("Int32Array", last.run.asked_ks));
  }

  const OcSummary& s = evaluation.summary;
  val summary = val::object();
  summary.set("actualAlpha", s.actual_alpha);
  summary.set("actualBeta", s.actual_beta);
  summary.set("undecidedK1", s.undecided_k1);
  summary.set("undecidedK2", s.undecided_k2);
  summary.set("asnK1", s.asn_k1);
  summary.set("asnK2", s.asn_k2);
  summary.set("maxAsn", s.max_asn);
  summary.set("maxAsnK", s.max_asn_k);
  // The largest 99th percentile of the items inspected, -1 where no k
  // reaches the level.
  summary.set("maxWithin99", s.max_within_99);
  summary.set("maxWithin99K", s.max_within_99_k);
  summary.set("aoql", s.aoql);
  summary.set("aoqlK", s.aoql_k);

  // The verdict as kestor-oc prints it.
  const RiskVerdict& verdict = evaluation.verdict;
  val sentences = val::array();
  for (const std::string& line : verdict_sentences(p, verdict)) sentences.call<void>("push", line);
  result.set("verdict", sentences);
  result.set("meets", verdict.meets());
  result.set("alphaWorse", verdict.alpha_worse);
  result.set("betaWorse", verdict.beta_worse);

  // The design, its J and the bounds below which no plan that meets the
  // risks goes, with the summary's words on them.
  const DesignedPlan& d = *lot.designed;
  val designed = val::object();
  designed.set("kind", std::string(design_name(d.kind)));
  designed.set("maxN", d.max_n ? val(*d.max_n) : val::null());
  designed.set("j", s.mean_asn());
  designed.set("boundAllPlans", d.certificate.all_plans);
  designed.set("boundWithinMaxN",
               d.certificate.within_max_n ? val(*d.certificate.within_max_n) : val::null());
  designed.set("sentence", design_sentence(d, last.asked, lot.single.n));
  const int32_t single_n = last.asked == MaxN::Kind::kSingle ? lot.single.n : 0;
  val certificate = val::array();
  const std::string certificate_lines = certificate_text(d, s, last.asked, single_n);
  for (std::size_t start = 0; start < certificate_lines.size();) {
    const std::size_t end = certificate_lines.find('\n', start);
    certificate.call<void>("push", certificate_lines.substr(start, end - start));
    start = end + 1;
  }
  designed.set("certificate", certificate);
  result.set("designed", designed);

  // The summary as kestor-oc prints it without --compare; compare_last() adds
  // the comparison to it.
  summary.set("text", summary_text(lot, last.asked) + "\n" + verdict_text(p, verdict));
  result.set("summary", summary);
  const Chart chart = oc_chart(last.run);
  result.set("svg", chart.svg);
  result.set("layout", layout_object(chart.layout));
  // The plan card that kestor-oc --card writes, which the page prints.
  result.set("card", plan_card_body(plan_card(lot, last.asked)));
  result.set("cardStyle", plan_card_style());
  return result;
}

/// Designs and evaluates the plan of the five fields (read as
/// read_lot_fields reads them, K1 and K2 as shares and ACCEPT and REJECT as
/// risks where asked) with the design and the largest sample size as typed
/// (read as read_design_fields reads them), telling `progress` (a function
/// or null) how far it has come, as PageObserver does. The result holds
/// `fieldErrors` (empty when every field reads), `shares` as read_fields()
/// gives it, and, when every field reads and the design finds a plan, the
/// corrected values, the corrections, the plan's steps, its evaluation, the
/// design and its certificate, the summary and the chart; or `outOfMemory`,
/// true, when the engine's memory ran short for the lot. A design that finds
/// no plan within the largest sample size asked is an error of that field,
/// naming the least one that works. compare_last() then adds the comparison.
val design(std::string N, std::string K1, std::string K2, std::string accept, std::string reject,
           std::string design_text, std::string max_n_text, bool as_shares, bool as_risks,
           val progress) {
  PageFields read =
      read_page_fields({N, K1, K2, accept, reject}, design_text, max_n_text, as_shares, as_risks);
  if (!read.values_read || !read.options_read) return read.result;
  const OcCommand& command = read.command;
  val result = read.result;

  // The run as kestor-oc does it, on one thread, its comparison left to
  // compare_last().
  PageObserver observer(progress);
  // The last run goes first: a run that fails leaves no plan behind it to
  // be taken for its own.
  last = Computed();
  try {
    last.run = run_oc(command, observer, {.threads = 1, .design_also = false});
    last.asked = command.design.max_n.kind;
    const LotRun& lot = last.run.lot;
    if (lot.design.end == DesignEnd::kInfeasible) {
      // kestor-oc's message without the option that leads it.
      const std::string text = infeasible_text(lot);
      const std::string lead = "--max-n " + std::to_string(*lot.designed->max_n) + ": ";
      val errors = result["fieldErrors"];  // the same array, which the page reads
      push_option_error(errors, "max-n", kMaxNIndex, "infeasible", max_n_text,
                        text.starts_with(lead) ? text.substr(lead.size()) : text);
      result.set("corrections", correction_list(command, lot.corrected));
      result.set("leastMaxN", lot.design.least_max_n);
      last = Computed();
      return result;
    }
    return with_run(command, std::move(result));
  } catch (const std::bad_alloc&) {
    last = Computed();
    val failed = val::object();
    failed.set("fieldErrors", result["fieldErrors"]);
    failed.set("outOfMemory", true);
    return failed;
  }
}

/// The last design beside the other designs and the plans in use, as
/// kestor-oc --compare prints it and draws it on its chart: the table's
/// rows, its text, the line on what the plan saves, the whole summary
/// kestor-oc --compare prints, and the chart with the plans in use drawn
/// beside the plan; or `outOfMemory`, true, when the engine's memory ran
/// short for the comparison plans. REQUIRES: design() has just given a plan.
val compare_last() {
  val result = val::object();
  add_comparison(last.run);
  if (!last.run.comparison) {
    result.set("outOfMemory", true);
    return result;
  }
  const LotRun& lot = last.run.lot;
  const LotParameters& p = lot.params();
  const Comparison& comparison = *last.run.comparison;
  const std::string compared_text = comparison_text(p, comparison);
  val rows = val::array();
  for (const ComparedPlan& other : comparison.plans) {
    val row = val::object();
    row.set("name", std::string(other.name));
    row.set("inUse", other.in_use);
    row.set("defined", other.defined);
    row.set("gap", other.gap);
    if (other.defined) {
      const OcSummary& o = other.evaluation.summary;
      row.set("j", o.mean_asn());
      row.set("asnK1", o.asn_k1);
      row.set("asnK2", o.asn_k2);
      row.set("maxAsn", o.max_asn);
      row.set("actualAlpha", o.actual_alpha);
      row.set("actualBeta", o.actual_beta);
      row.set("aoql", o.aoql);
      row.set("atiK1", o.ati_k1);
      row.set("largestN", other.largest_n);
      // The least n by which 99 % of lots are decided, at K1, at K2 and the
      // largest over the k evaluated, -1 where not reached; and P(more
      // items than the single plan's n) at K1.
      row.set("within99K1", o.within_k1[kLevel99]);
      row.set("within99K2", o.within_k2[kLevel99]);
      row.set("maxWithin99", o.max_within_99);
      row.set("beyondK1", o.beyond_k1);
      row.set("meets", other.evaluation.verdict.meets());
      row.set("verdictWord", verdict_word(other.evaluation.verdict));
    }
    rows.call<void>("push", row);
  }
  result.set("rows", rows);
  result.set("text", compared_text);
  result.set("saving", comparison_saving(p, comparison) + ".");
  result.set("summary", summary_text(lot, last.asked) + "\n" +
                            verdict_text(p, lot.evaluation.verdict) + "\n" + compared_text);
  const Chart chart = oc_chart(last.run);
  result.set("svg", chart.svg);
  result.set("layout", layout_object(chart.layout));
  return result;
}

/// One lot of `k` nonconforming items under the plan of `steps` (as design()
/// gives them) for a lot of `lot_size` items: the exact figures beside a
/// simulation, for any k and for a plan designed in either copy of the engine.
val evaluate_one_lot(int32_t lot_size, int32_t last_sample_size, val steps, int32_t k) {
  const SamplingPlan plan = plan_of_steps(lot_size, last_sample_size, steps);
  OcWorkspace workspace;
  const OcPoint p = evaluate_lot(plan, k, workspace);
  val point = val::object();
  point.set("pAccept", p.p_accept);
  point.set("pReject", p.p_reject);
  point.set("pUndecided", p.p_undecided);
  point.set("asn", p.asn);
  point.set("aoq", p.aoq);
  point.set("ati", p.ati);
  return point;
}

/// The OC CSV file of the last design, as kestor-oc --csv writes it.
std::string last_oc_csv() {
  return oc_csv(last.run.lot.evaluation.points, last.run.lot.params().N);
}

/// The plan CSV file of the plan of `steps` (as design() gives them) for a
/// lot of `lot_size` items, judged to `last_sample_size`, as kestor-oc
/// --plan writes it: handed to `sink` in pieces of some tens of kilobytes,
/// each a Uint8Array over the engine's memory that holds only during the
/// call, as the file of a large lot outgrows any one string. Stops when
/// `sink` returns anything but true; returns true iff it never did.
bool plan_csv(int32_t lot_size, int32_t last_sample_size, val steps, val sink) {
  const SamplingPlan plan = plan_of_steps(lot_size, last_sample_size, steps);
  return write_plan_csv(plan, [&sink](std::string_view piece) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    return sink(val(emscripten::typed_memory_view(piece.size(), bytes))).strictlyEquals(val(true));
  });
}

}  // namespace
}  // namespace kestor

/// The simulation's decision after each item drawn, a million lots' worth
/// of calls in a run: a plain export, which the page calls directly, where a
/// call through the bindings costs some 0.2 microseconds. Its codes are
/// those of SimulatedDecision.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t kestor_decision(int32_t n, int32_t d) {
  return static_cast<int32_t>(kestor::simulated_decision(n, d));
}

EMSCRIPTEN_BINDINGS(kestor) {
  emscripten::function("design", &kestor::design);
  emscripten::function("compare", &kestor::compare_last);
  emscripten::function("ocCsv", &kestor::last_oc_csv);
  emscripten::function("planCsv", &kestor::plan_csv);
  emscripten::function("readFields", &kestor::read_fields);
  emscripten::function("evaluateLot", &kestor::evaluate_one_lot);
  emscripten::function("simulatePlan", &kestor::simulate_plan);
}
