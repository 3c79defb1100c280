// One run from the explanation to the finish sequence, over report streams
// and a console that the caller has set up. The run frame gives it the
// process's own; tests give it memory and counting sinks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "control/console.h"
#include "control/interrupt.h"
#include "engine/factor_ledger.h"
#include "engine/plan_search.h"
#include "engine/plan_types.h"
#include "report/detail_report.h"
#include "report/plan_report.h"
#include "report/report_stream.h"
#include "text/number_reader.h"

namespace kestor {

/// The names and streams of the two report files.
struct ReportFiles {
  std::string_view plan_name;
  std::string_view detail_name;
  ReportStream* plan_stream = nullptr;
  /// Null when the detail report could not be opened: the run goes on
  /// without it.
  ReportStream* detail_stream = nullptr;
};

class Session final : public SearchObserver, public InterruptPoint {
 public:
  /// REQUIRES: files.plan_stream open.
  Session(Console& console, const ReportFiles& files);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// Explains the method, asks for the parameters, runs the plan search and
  /// finishes. Returns the process's exit status.
  int run(ByteSource& answers);

  /// The finish sequence: last plan row, closing line breaks and messages,
  /// the exit key wait. Returns the exit status. After a signal asking to
  /// end (see ending_signal()) only the reports are closed.
  int finish();

  const PlanParameters& parameters() const { return params_; }
  const PlanState& state() const { return state_; }
  const FactorLedger& ledger() const { return ledger_; }

  // SearchObserver
  void search_started() override;
  bool sample_size_started(int16_t n) override;
  void ratio_judged(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn, int16_t hii,
                    int16_t zpw) override;
  void sample_size_finished() override;
  void factor_beyond_table(int16_t value) override;

  // InterruptPoint
  bool halt_requested() override;

 private:
  /// Waits for a keystroke, acting on requests; false iff the user chose to
  /// end the run at an interrupt prompt.
  bool wait_key();
  /// The console message of a capacity that ran out, and the hint of
  /// kestor-oc beside it.
  void report_exhausted(DesignEnd end);
  /// Points the user to kestor-oc, which designs the lot without kestor's
  /// capacities, on the terminal's standard error.
  void hint_kestor_oc();
  /// True iff the report reached its file in full and the file can still be
  /// found; otherwise says why on standard error.
  bool report_kept(std::string_view name, const ReportStream& stream);

  Console& console_;
  ReportFiles files_;
  PlanParameters params_;
  PlanState state_;
  FactorLedger ledger_;
  /// Present iff the detail report is open.
  std::optional<DetailReport> detail_report_;
  PlanReport plan_report_;
  bool finishing_ = false;
};

}  // namespace kestor
