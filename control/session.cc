// The run from the explanation to the finish sequence.
#include "control/session.h"

#include <cstring>

#include "control/dialogue.h"
#include "control/keyboard.h"
#include "text/double_chars.h"

namespace kestor {

namespace {

// Carries one run from the opening text to the exit key. run() has the dialogue fill params_, then
// hands params_, state_ and the ledger to a PlanSearch that calls back into the session: those
// callbacks feed the reports and the console, and the false that sample_size_started() returns
// after a halt ends the search. Each way out of run() passes through finish(), which closes and
// flushes the reports before it judges whether they were kept. The detail report is optional, so
// its absence is checked wherever it is used.
std::optional<DetailReport> detail_report_of(const PlanParameters& params,
                                             const ReportFiles& files) {
  if (files.detail_stream == nullptr) return std::nullopt;
  return std::optional<DetailReport>(std::in_place, params, files.plan_name, *files.detail_stream);
}

}  // namespace

// The initializers follow the order of the member declarations, which matters: detail_report_ must
// exist before plan_report_ takes its address, and params_ and state_ before the reports that are
// given them.
Session::Session(Console& console, const ReportFiles& files)
    : console_(console),
      files_(files),
      ledger_(this),
      detail_report_(detail_report_of(params_, files)),
      plan_report_(params_, state_, *files.plan_stream,
                   detail_report_ ? &*detail_report_ : nullptr) {}

int Session::run(ByteSource& answers) {
  console_.write("\n\nThis software designs item-by-item sequential sampling plans using");
  console_.write("\nhypergeometric probabilities for lots of 10,000 or less.\n");
  console_.write("\nIn finite-population sequential sampling, two hypotheses are tested:");
  console_.write("\n\n     H(1): k <= k1");
  console_.write("\n\n     H(2): k >= k2");
  console_.write("\n\nwhere k1 < k2 are numbers of nonconformances in a lot of size N.\n");
  console_.write("\n\n                     <Press any key to continue>");
  if (!wait_key()) return finish();

  if (!run_dialogue(answers, console_, params_)) return finish();

  console_.write("\n\n During execution, use Ctrl-C or Ctrl-Break for Halt & Save Options...\n\n");
  console_.write("                   <Press any key to start calculations>\n\n");
  if (!wait_key()) return finish();

  PlanSearch search(params_, state_, ledger_, *this);
  const DesignEnd end = search.run();
  // Runs before finish() so that an abort message stands ahead of the closing messages.
  report_exhausted(end);
  return finish();
}

void Session::report_exhausted(DesignEnd end) {
  switch (end) {
    case DesignEnd::kExhausted:
      switch (ledger_.exhausted()) {
        case Exhausted::kFactorSlots:
          console_.print("\n\n\tAbort with n & d factors %d %d", {ledger_.nfac(), ledger_.dfac()});
          break;
        case Exhausted::kNumeratorWords:
          console_.print("\n\n\tAbort at ick = %d.", {FactorLedger::kWordsPerSide});
          break;
        case Exhausted::kDenominatorWords:
          console_.print("\n\n\tAbort at jig = %d.", {FactorLedger::kWordsPerSide});
          break;
        case Exhausted::kNone:
          break;
      }
      if (ledger_.exhausted() != Exhausted::kNone) hint_kestor_oc();
      break;
    case DesignEnd::kInfeasible:  // no design of kestor's ends so
      break;
    // The two cases differ in state_.aborted: a halt on request leaves it zero and prints nothing
    // here.
    case DesignEnd::kLotEnd:
      // Open after sample size 32767, or halted on request.
      if (state_.aborted != 0) {
        console_.print("\n\n\tAbort at sample size %d.", {kLastSampleSize});
        hint_kestor_oc();
      }
      break;
    case DesignEnd::kComplete:
      break;
  }
}

void Session::hint_kestor_oc() {
  char accept[kDoubleCharsCapacity];
  char reject[kDoubleCharsCapacity];
  // shortest_chars() returns the end of what it wrote, so the difference is the length and no
  // terminating zero is needed. An answer of 0.90 appears in the hint as 0.9.
  const std::string_view one_minus_alpha(accept,
                                         shortest_chars(accept, params_.one_minus_alpha) - accept);
  const std::string_view one_minus_beta(reject,
                                        shortest_chars(reject, params_.one_minus_beta) - reject);
  Text line;
  format_to(line,
            "KESTOR: the plan outgrew KESTOR's capacity; kestor-oc designs it for lots of up to "
            "2147483647 items: kestor-oc %d %d %d %s %s\n",
            {params_.N, params_.K1, params_.K2, one_minus_alpha, one_minus_beta});
  console_.write_hint(line.view());
}

int Session::finish() {
  // From here on halt_requested() returns false without prompting, even after an ending signal.
  finishing_ = true;
  // A request still pending from before is not the final keystroke.
  take_interrupt_request();

  // The closing rows must be in the streams before the flush, and the flush must come before
  // report_kept(), so that an error met only while flushing still counts.
  plan_report_.end_report();
  if (detail_report_) detail_report_->end_report();
  files_.plan_stream->flush();
  if (detail_report_) files_.detail_stream->flush();
  // Asked to end by a signal: the reports are closed, and the process ends
  // by the signal without a word.
  if (ending_signal() != 0) return 1;

  int status = 0;
  // A lost plan report sets the status to 1 but does not skip the check of the detail report or
  // the exit key wait.
  if (report_kept(files_.plan_name, *files_.plan_stream)) {
    console_.print("\n\nKESTOR wrote an Output File named... %s\n", {files_.plan_name});
    console_.print("\nYou can use the DOS invocation...  TYPE %s\n", {files_.plan_name});
    console_.write("\nto review the proposed Sequential Sampling Plan.\n");
  } else {
    status = 1;
  }
  if (detail_report_) {
    if (report_kept(files_.detail_name, *files_.detail_stream)) {
      console_.print("\n\nKESTOR also wrote a file named %s\n", {files_.detail_name});
      console_.write("\nof relatively esoteric, detailed calculations.\n");
      console_.print("\nYou can view it with...  TYPE %s\n", {files_.detail_name});
    } else {
      status = 1;
    }
  }

  console_.write("\n\n\t\t <Press any key to Exit KESTOR. >");
  // wait_key() would not do here: while finishing, halt_requested() returns false, so it would go
  // on waiting after a Ctrl-C.
  console_.read_key();  // a Ctrl-C here counts as the keystroke
  return status;
}

bool Session::report_kept(std::string_view name, const ReportStream& stream) {
  // A report that did not reach its file, or whose file can no longer be
  // found, is not announced as written.
  Text line;
  if (stream.failed()) {
    format_to(line, "\nKESTOR could not write %s: %s\n", {name, std::strerror(stream.error())});
  } else if (!stream.named()) {
    format_to(line, "\nKESTOR wrote %s, but the file or its folder has since been deleted\n",
              {name});
  } else {
    return true;
  }
  console_.write_error(line.view());
  return false;
}

// The key that answers the interrupt prompt does not count as the awaited one; after choosing to
// continue, the user must press another.
bool Session::wait_key() {
  for (;;) {
    const int key = console_.read_key();
    if (key != kKeyInterrupted) return true;
    if (halt_requested()) return false;
  }
}

bool Session::halt_requested() {
  if (ending_signal() != 0) return !finishing_;
  // The request is taken before finishing_ is tested, so one that arrives during the finish is
  // dropped.
  if (!take_interrupt_request() || finishing_) return false;
  for (;;) {
    console_.write(" ...Hit ESC to quit, any other key to Continue...\n\n");
    const int key = console_.read_key();
    // Tested before the key, since a wait ended by such a signal would otherwise bring up the
    // prompt again.
    if (ending_signal() != 0) return true;
    // A further Ctrl-C at this prompt is a request of its own.
    if (key == kKeyInterrupted) {
      // Left pending, it would raise the prompt once more at the next check, even after the user
      // chose to continue.
      take_interrupt_request();
      continue;
    }
    // Scan codes are compared because the characters can agree: kEscapeKey 0x011B gives 1, while
    // kSequenceKey 0xE01B gives 0xE0 with the same low byte 0x1B. Without a terminal,
    // kNoKeyboardKey gives 0x1C, so the run continues.
    return scan_code(static_cast<uint16_t>(key)) == scan_code(kEscapeKey);
  }
}

// The opening rows wait for the search, so a run ended at an earlier key wait leaves only a line
// break in each report.
void Session::search_started() {
  plan_report_.begin_report();
  if (detail_report_) detail_report_->write_opening_rows();
}

bool Session::sample_size_started(int16_t n) {
  console_.print("\rSample Size = %d.", {n});
  return !halt_requested();
}

void Session::ratio_judged(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn,
                           int16_t hii, int16_t zpw) {
  if (detail_report_) detail_report_->write_row(def, size, spr, lan, srn, hii, zpw);
}

void Session::sample_size_finished() { plan_report_.after_sample_size(); }

void Session::factor_beyond_table(int16_t value) {
  console_.print("\n\tFactor %d > %d.\n", {value, kLastTablePrime});
}

}  // namespace kestor
