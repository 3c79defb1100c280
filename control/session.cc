// The run from the explanation to the finish sequence.
#include "control/session.h"

#include <cstring>

#include "control/dialogue.h"
#include "control/keyboard.h"

namespace kestor {

Session::Session(Console& console, const ReportFiles& files)
    : console_(console),
      files_(files),
      ledger_(this),
      detail_report_(params_, files.plan_name,
                     files.detail_stream != nullptr ? *files.detail_stream : *files.plan_stream),
      plan_report_(params_, state_, *files.plan_stream,
                   files.detail == 'y' ? &detail_report_ : nullptr) {}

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
  const SearchEnd end = search.run();
  report_exhausted(end);
  return finish();
}

void Session::report_exhausted(SearchEnd end) {
  switch (end) {
    case SearchEnd::kExhausted:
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
      break;
    case SearchEnd::kSampleSizeLimit:
      console_.print("\n\n\tAbort at sample size %d.", {kLastSampleSize});
      break;
    case SearchEnd::kComplete:
    case SearchEnd::kHalted:
      break;
  }
}

int Session::finish() {
  finishing_ = true;
  // A request still pending from before is not the final keystroke.
  take_interrupt_request();

  plan_report_.end_report();
  const bool detail_open = files_.detail == 'y';
  if (detail_open) detail_report_.end_report();
  // A report that did not reach its file is not announced as written.
  const bool plan_written = files_.plan_stream->flush();
  const bool detail_written = !detail_open || files_.detail_stream->flush();
  int status = 0;

  auto write_failure = [&](std::string_view name, int error) {
    Text line;
    format_to(line, "\nKESTOR could not write %s: %s\n", {name, std::strerror(error)});
    console_.write_error(line.view());
    status = 1;
  };

  if (plan_written) {
    console_.print("\n\nKESTOR wrote an Output File named... %s\n", {files_.plan_name});
    console_.print("\nYou can use the DOS invocation...  TYPE %s\n", {files_.plan_name});
    console_.write("\nto review the proposed Sequential Sampling Plan.\n");
  } else {
    write_failure(files_.plan_name, files_.plan_stream->error());
  }
  if (detail_open) {
    if (detail_written) {
      console_.print("\n\nKESTOR also wrote a file named %s\n", {files_.detail_name});
      console_.write("\nof relatively esoteric, detailed calculations.\n");
      console_.print("\nYou can view it with...  TYPE %s\n", {files_.detail_name});
    } else {
      write_failure(files_.detail_name, files_.detail_stream->error());
    }
  }

  console_.write("\n\n\t\t <Press any key to Exit KESTOR. >");
  console_.read_key();  // a Ctrl-C here counts as the keystroke
  return status;
}

bool Session::wait_key() {
  for (;;) {
    const int key = console_.read_key();
    if (key != kKeyInterrupted) return true;
    if (halt_requested()) return false;
  }
}

bool Session::halt_requested() {
  if (!take_interrupt_request() || finishing_) return false;
  for (;;) {
    console_.write(" ...Hit ESC to quit, any other key to Continue...\n\n");
    const int key = console_.read_key();
    // A further Ctrl-C at this prompt is a request of its own.
    if (key == kKeyInterrupted) {
      take_interrupt_request();
      continue;
    }
    return scan_code(static_cast<uint16_t>(key)) == scan_code(kEscapeKey);
  }
}

void Session::search_started() {
  plan_report_.begin_report();
  if (files_.detail == 'y') detail_report_.write_opening_rows();
}

bool Session::sample_size_started(int16_t n) {
  console_.print("\rSample Size = %d.", {n});
  return !halt_requested();
}

void Session::ratio_judged(int16_t def, int16_t size, double spr, int16_t lan, int16_t srn,
                           int16_t hii, int16_t zpw) {
  if (files_.detail == 'y') detail_report_.write_row(def, size, spr, lan, srn, hii, zpw);
}

void Session::sample_size_finished() { plan_report_.after_sample_size(); }

void Session::factor_beyond_table(int16_t value) {
  console_.print("\n\tFactor %d > %d.\n", {value, kLastTablePrime});
}

}  // namespace kestor
