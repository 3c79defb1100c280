// The page's one door into the engine: the five fields as typed in, read and
// corrected as kestor-oc reads and corrects its arguments, the plan designed
// and evaluated, and the texts kestor-oc writes (summary, chart, CSV files).
//
// design() keeps the last plan it designed; the downloads read that plan, so
// a download always matches what the page shows. Everything here is
// single-threaded: the page runs one copy on its main thread and, for lots
// that take longer, another in a worker that it may end at any time.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corrections.h"
#include "engine/exact_search.h"
#include "engine/oc_curve.h"
#include "engine/verdict.h"
#include "oc/chart/chart.h"
#include "oc/command_line.h"
#include "oc/comparison.h"
#include "oc/k_grid.h"
#include "oc/oc_csv.h"
#include "oc/oc_summary.h"
#include "oc/plan_csv.h"
#include "oc/verdict_text.h"

namespace kestor {
namespace {

using emscripten::val;

/// The last design and its evaluation.
struct Computed {
  PlanDesign design;
  std::vector<int32_t> ks;
  std::vector<OcPoint> points;
};
Computed last;

/// Placeholders that always read, put in place of a field that does not so
/// that the fields after it are still checked.
constexpr std::array<std::string_view, 5> kPlaceholders = {"100", "1", "2", "0.95", "0.9"};

/// Reads the five fields as kestor-oc reads its five arguments. Fills
/// `errors` with the message of each field that does not read (empty for one
/// that does); the command is kRun iff every field reads.
OcCommand read_fields(std::array<std::string, 5> fields, std::array<std::string, 5>& errors) {
  for (std::size_t round = 0; round <= fields.size(); ++round) {
    std::vector<std::string_view> args = {"--"};
    for (const std::string& f : fields) args.push_back(f);
    OcCommand command = parse_command_line(args);
    if (command.action == OcCommand::Action::kRun) {
      if (round == 0) return command;
      break;  // every field read but for the ones replaced
    }
    // Each message begins with the value's name and a colon.
    std::size_t index = 0;
    while (index < kValueNames.size() &&
           command.error.rfind(std::string(kValueNames[index]) + ":", 0) != 0) {
      ++index;
    }
    if (index == kValueNames.size()) {
      errors[0] = command.error;
      break;
    }
    errors[index] = command.error.substr(kValueNames[index].size() + 2);
    fields[index] = std::string(kPlaceholders[index]);
  }
  OcCommand failed;
  failed.action = OcCommand::Action::kError;
  return failed;
}

const char* end_name(DesignEnd end) {
  switch (end) {
    case DesignEnd::kComplete:
      return "complete";
    case DesignEnd::kLotEnd:
      return "lot-end";
    case DesignEnd::kExhausted:
      return "exhausted";
  }
  return "";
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

/// Makes the plan of `steps` (as design() gives them, a number that does not
/// exist as -1) for a lot of `lot_size` items the one simulated_decision()
/// follows.
void simulate_plan(int32_t lot_size, int32_t last_sample_size, val steps) {
  const std::vector<int32_t> n = emscripten::convertJSArrayToNumberVector<int32_t>(steps["n"]);
  const std::vector<int32_t> a =
      emscripten::convertJSArrayToNumberVector<int32_t>(steps["acceptance"]);
  const std::vector<int32_t> r =
      emscripten::convertJSArrayToNumberVector<int32_t>(steps["rejection"]);
  simulated = SamplingPlan(lot_size);
  for (std::size_t i = 0; i < n.size(); ++i) {
    PlanRow row;
    if (a[i] >= 0) row.acceptance = a[i];
    if (r[i] >= 0) row.rejection = r[i];
    simulated.append_through(i + 1 < n.size() ? n[i + 1] - 1 : last_sample_size, row);
  }
}

/// What the simulated plan does with `d` nonconforming items among the
/// first `n` drawn, as the page's kestor_decision() codes it.
enum class SimulatedDecision : int32_t {
  kDrawOn = 0,  ///< Draw the next item (also before sample size 2, judged first).
  kAccept = 1,
  kReject = 2,
  kUndecided = 3,  ///< From the last sample size on, when that decides neither.
};
SimulatedDecision simulated_decision(int32_t n, int32_t d) {
  const int32_t last = simulated.last_sample_size();
  if (n < 2) return SimulatedDecision::kDrawOn;
  if (n > last) return SimulatedDecision::kUndecided;
  switch (simulated.row(n).decision(d)) {
    case Decision::kAccept:
      return SimulatedDecision::kAccept;
    case Decision::kReject:
      return SimulatedDecision::kReject;
    case Decision::kContinue:
      break;
  }
  return n == last ? SimulatedDecision::kUndecided : SimulatedDecision::kDrawOn;
}

/// Designs and evaluates the plan of the five fields, calling `progress`
/// (a function or null) with the sample size the search has reached. The result holds
/// `errors` (five strings, empty for a field that reads) and, when every
/// field reads, the corrected values, one correction note per field, the
/// plan's steps, its evaluation, the summary and the chart.
val design(std::string N, std::string K1, std::string K2, std::string accept, std::string reject,
           val progress) {
  std::array<std::string, 5> errors;
  const OcCommand command = read_fields({N, K1, K2, accept, reject}, errors);
  val result = val::object();
  val error_list = val::array();
  for (const std::string& e : errors) error_list.call<void>("push", e);
  result.set("errors", error_list);
  if (command.action != OcCommand::Action::kRun) return result;

  const CorrectedParameters corrected = corrected_parameters(command.raw);
  const LotParameters& p = corrected.params;
  // One note per field, each without the value's name that begins it.
  std::array<std::string, 5> notes;
  for (const std::string& note : correction_notes(command, corrected)) {
    for (std::size_t i = 0; i < kValueNames.size(); ++i) {
      if (note.rfind(std::string(kValueNames[i]) + " ", 0) == 0) {
        notes[i] = note.substr(kValueNames[i].size() + 1);
      }
    }
  }
  val note_list = val::array();
  for (const std::string& n : notes) note_list.call<void>("push", n);
  result.set("notes", note_list);

  // The exact search, which designs the plan of a lot of any size; `progress`,
  // a function or null, hears the sample size reached now and then.
  SearchProgress heard;
  if (!progress.isNull() && !progress.isUndefined()) {
    heard = [&progress](int32_t n) { progress(n); };
  }
  last.design = design_exact_plan(p, heard);
  // The lots kestor-oc evaluates: every k, or above kEveryKLimit items its grid.
  last.ks = evaluation_lots(p);
  last.points = evaluate_oc(last.design.plan, last.ks, 1);
  const SamplingPlan& plan = last.design.plan;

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

  result.set("end", std::string(end_name(last.design.end)));
  result.set("outcome", design_outcome(last.design));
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

  std::vector<double> curve(last.points.size());
  val oc = val::object();
  auto column = [&](const char* name, double OcPoint::*field) {
    for (std::size_t k = 0; k < curve.size(); ++k) curve[k] = last.points[k].*field;
    oc.set(name, typed_copy("Float64Array", curve));
  };
  column("pAccept", &OcPoint::p_accept);
  column("pReject", &OcPoint::p_reject);
  column("pUndecided", &OcPoint::p_undecided);
  column("asn", &OcPoint::asn);
  column("aoq", &OcPoint::aoq);
  column("ati", &OcPoint::ati);
  result.set("oc", oc);
  // Element i of the curves belongs to ks[i]; every k when there are N + 1.
  if (last.ks.size() != static_cast<std::size_t>(p.N) + 1) {
    result.set("ks", typed_copy("Int32Array", last.ks));
  }

  const OcSummary s = summarize_oc(p, last.points);
  val summary = val::object();
  summary.set("actualAlpha", s.actual_alpha);
  summary.set("actualBeta", s.actual_beta);
  summary.set("undecidedK1", s.undecided_k1);
  summary.set("undecidedK2", s.undecided_k2);
  summary.set("asnK1", s.asn_k1);
  summary.set("asnK2", s.asn_k2);
  summary.set("maxAsn", s.max_asn);
  summary.set("maxAsnK", s.max_asn_k);
  summary.set("aoql", s.aoql);
  summary.set("aoqlK", s.aoql_k);

  // The verdict, and the plan beside the binomial and single sampling plans,
  // as kestor-oc --compare prints them and draws them on its chart.
  const RiskVerdict verdict = judge_risks(p, plan, last.points, last.ks);
  val sentences = val::array();
  for (const std::string& line : verdict_sentences(p, verdict)) sentences.call<void>("push", line);
  result.set("verdict", sentences);
  result.set("meets", verdict.meets());
  result.set("alphaWorse", verdict.alpha_worse);
  result.set("betaWorse", verdict.beta_worse);
  Comparison comparison = compare_plans(p, last.points, plan.last_sample_size());
  const std::string compared = comparison_text(p, comparison);
  val rows = val::array();
  std::vector<ChartOverlay> overlays;
  for (std::size_t i = 0; i < comparison.plans.size(); ++i) {
    ComparedPlan& other = comparison.plans[i];
    val row = val::object();
    row.set("name", std::string(other.name));
    row.set("defined", other.defined);
    if (other.defined) {
      row.set("asnK1", other.summary.asn_k1);
      row.set("asnK2", other.summary.asn_k2);
      row.set("maxAsn", other.summary.max_asn);
      row.set("actualAlpha", other.summary.actual_alpha);
      row.set("actualBeta", other.summary.actual_beta);
      row.set("aoql", other.summary.aoql);
      row.set("meets", other.verdict.meets());
    }
    rows.call<void>("push", row);
    if (i > 0 && other.defined) overlays.push_back({other.name, p.N, std::move(other.points)});
  }
  result.set("comparison", rows);
  result.set("comparisonText", compared);
  summary.set("text",
              summary_text(p, last.design, s) + "\n" + verdict_text(p, verdict) + "\n" + compared);
  result.set("summary", summary);
  result.set("kLimit", chart_k_limit(p, last.points));
  const std::vector<std::string> shortfalls = verdict_notes(p, verdict);
  const Chart chart = oc_chart({.params = p,
                                .design = last.design,
                                .points = last.points,
                                .summary = s,
                                .verdict = verdict,
                                .verdict_notes = shortfalls,
                                .overlays = overlays});
  result.set("svg", chart.svg);
  result.set("layout", layout_object(chart.layout));
  return result;
}

/// One lot of `k` nonconforming items under the plan of `steps` (as design()
/// gives them) for a lot of `lot_size` items: the exact figures beside a
/// simulation, for any k and for a plan designed in either copy of the engine.
val evaluate_one_lot(int32_t lot_size, int32_t last_sample_size, val steps, int32_t k) {
  const std::vector<int32_t> n = emscripten::convertJSArrayToNumberVector<int32_t>(steps["n"]);
  const std::vector<int32_t> a =
      emscripten::convertJSArrayToNumberVector<int32_t>(steps["acceptance"]);
  const std::vector<int32_t> r =
      emscripten::convertJSArrayToNumberVector<int32_t>(steps["rejection"]);
  SamplingPlan plan(lot_size);
  std::size_t step = 0;
  PlanRow row;
  for (int32_t size = 2; size <= last_sample_size; ++size) {
    if (step < n.size() && n[step] == size) {
      row.acceptance = a[step] >= 0 ? std::optional<int32_t>(a[step]) : std::nullopt;
      row.rejection = r[step] >= 0 ? std::optional<int32_t>(r[step]) : std::nullopt;
      ++step;
    }
    plan.append(row);
  }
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
std::string last_oc_csv() { return oc_csv(last.points); }

/// The plan CSV file of the last design, as kestor-oc --plan writes it.
std::string last_plan_csv() {
  std::string text;
  write_plan_csv(last.design.plan, [&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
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
  emscripten::function("ocCsv", &kestor::last_oc_csv);
  emscripten::function("planCsv", &kestor::last_plan_csv);
  emscripten::function("evaluateLot", &kestor::evaluate_one_lot);
  emscripten::function("simulatePlan", &kestor::simulate_plan);
}
